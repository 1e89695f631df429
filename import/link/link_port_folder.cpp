/*
 * Replays an instrument's replies from files in the FlashDir folder instead of a device: writes
 * are accepted and dropped, and each command picks its reply file before the shared exchange reads
 * it. Identification reads info.bin, a read-object command reads <number>.bin and any other
 * command reads 0.bin. position_ marks how far into the current file replies have been taken, so
 * repeated requests to one source read on through it.
 */
#include "import/link/link_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include "import/link/link_util.h"
#include "platform/files/file_io.h"

namespace tarnel {

TFileLinkPort::~TFileLinkPort() { CloseFile(); }

int TFileLinkPort::Open(TLinkParams& p) {
  if (open_) Close();
  folder_ = p.FlashDir;
  // An empty folder stays empty, so the file names are then relative to the working directory.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  position_ = 0;
  index_ = 0;
  kind_ = 0;
  CloseFile();
  open_ = true;
  return 1;
}

void TFileLinkPort::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TFileLinkPort::Close() {
  CloseFile();
  open_ = false;
}

int TFileLinkPort::SendCommand(const TLinkCommand& command, std::uint8_t* reply, std::size_t reply_len) {
  if (command.Code() == lcReadObject)
    SelectSource(lcReadObject, LinkNumberOf(command.NumberHigh(), command.NumberLow()));
  else
    SelectSource(command.Code(), 0);
  return TLinkPort::SendCommand(command, reply, reply_len);
}

void TFileLinkPort::SelectSource(int kind, std::int32_t index) {
  // Identify stores index -1, so the next identify (passed 0) differs, closes the file and reads
  // info.bin again from its start.
  if (kind != kind_ || index != index_) {
    CloseFile();
    kind_ = kind;
    index_ = index;
  }
  if (kind_ == lcIdentify) index_ = -1;
}

std::string TFileLinkPort::GetFileName() const {
  return folder_ + (index_ == -1 ? std::string("info.bin") : std::to_string(index_) + ".bin");
}

int TFileLinkPort::Write(const std::uint8_t*, std::size_t) { return 1; }

int TFileLinkPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (LinkStopFlag) return TLinkPort::Read(buffer, count);
  if (fd_ < 0) {
    // Only a regular file: a FIFO or a device in the folder must not hold the reading.
    fd_ = OpenRegularFile(GetFileName(), O_RDONLY);
    position_ = 0;
    if (fd_ < 0) return 0;
  }
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd_, buffer + got, count - got, static_cast<off_t>(position_ + got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A file too short for the reply yields 0 and leaves position_ as it was, so a later read
  // retries the same offset.
  if (got < count) return LinkStopFlag ? leStop : 0;
  position_ += static_cast<std::int64_t>(count);
  return CheckedReply(buffer, count);
}

}  // namespace tarnel
