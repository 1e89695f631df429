#include <ctime>

#include "lang_texts.h"
#include "text_helpers.h"

namespace tarnel {
namespace {

std::string DefStoredToDisplay(std::string_view s) {
  if (!IsValidDateStr(s)) return std::string();
  return std::string(s.substr(6, 2)) + "." + std::string(s.substr(4, 2)) + "." + std::string(s.substr(0, 4));
}

std::string DefDisplayToStored(std::string_view d) {
  if (d.find_first_not_of(' ') == std::string_view::npos) return std::string(8, ' ');
  if (d.size() != 10 || d[2] != '.' || d[5] != '.') return std::string(8, ' ');
  const std::string s = std::string(d.substr(6, 4)) + std::string(d.substr(3, 2)) + std::string(d.substr(0, 2));
  return IsValidDateStr(s) ? s : std::string(8, ' ');
}

std::string DefStoredToShort(std::string_view s) {
  if (!IsValidDateStr(s)) return std::string();
  return std::string(s.substr(6, 2)) + "." + std::string(s.substr(4, 2)) + "." + std::string(s.substr(2, 2));
}

std::string DefTodayStored() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

std::string DefTodayDisplay() { return DefStoredToDisplay(DefTodayStored()); }

bool DefIsValidDisplay(std::string_view d) {
  return d.size() == 10 && d[2] == '.' && d[5] == '.' && DefDisplayToStored(d) != std::string(8, ' ');
}

TLangDateFunctions g_fn;

}  // namespace

void SetLangDateFunctions(const TLangDateFunctions& f) { g_fn = f; }
void ResetLangDateFunctions() { g_fn = TLangDateFunctions{}; }

std::string StoredDateToDisplay(std::string_view s) { return g_fn.StoredToDisplay ? g_fn.StoredToDisplay(s) : DefStoredToDisplay(s); }
std::string DisplayToStoredDate(std::string_view d) { return g_fn.DisplayToStored ? g_fn.DisplayToStored(d) : DefDisplayToStored(d); }
std::string StoredDateToShort(std::string_view s) { return g_fn.StoredToShort ? g_fn.StoredToShort(s) : DefStoredToShort(s); }
std::string TodayDisplay() { return g_fn.TodayDisplay ? g_fn.TodayDisplay() : DefTodayDisplay(); }
std::string TodayStored() { return g_fn.TodayStored ? g_fn.TodayStored() : DefTodayStored(); }
bool IsValidDisplayDate(std::string_view d) { return g_fn.IsValidDisplay ? g_fn.IsValidDisplay(d) : DefIsValidDisplay(d); }

}  // namespace tarnel
