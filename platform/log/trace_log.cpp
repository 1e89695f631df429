#include "platform/log/trace_log.h"

#include <ctime>
#include <system_error>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include "platform/files/program_dir.h"

namespace tarnel {

TTraceLog::TTraceLog() = default;
TTraceLog::~TTraceLog() { Close(); }

std::string TraceLogFileName() {
  std::string name = ProgramFilePath().filename().string();
  if (name.empty()) name = "trace";
  return name + ".log";
}

bool TTraceLog::PointAt(const std::filesystem::path& folder) {
  Close();
  std::error_code ec;
  // The sink would create a missing folder; a log only goes where the folder is.
  if (!std::filesystem::is_directory(folder, ec)) return false;
  const std::filesystem::path path = folder / TraceLogFileName();
  try {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), false);
    // Not registered: a host that uses spdlog itself keeps its own loggers.
    auto logger = std::make_shared<spdlog::logger>("trace", std::move(sink));
    logger->set_pattern("%v");
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);
    logger_ = std::move(logger);
  } catch (const std::exception&) {
    return false;
  }
  path_ = path;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &tm);
  Write(stamp);
  return true;
}

void TTraceLog::Close() {
  if (logger_) logger_->flush();
  logger_.reset();
  path_.clear();
}

void TTraceLog::Write(const std::string& line) {
  if (!logger_) return;
  try {
    logger_->info(line);
  } catch (const std::exception&) {
    // A full disk ends the trace, not the transfer.
  }
}

}  // namespace tarnel
