/*
 * Loads a language library and binds its exported functions. OpenLanguageModule accepts a library
 * only when every name in kLangExportNames resolves. It also requires that the language directory
 * reported by the library holds the library's help file and the three reference tables with the
 * expected signature. LoadLanguage then copies the library's directory, help file, date formats
 * and every text into the globals of lang_texts.h. It also routes the date services through the
 * library. ReleaseLanguageModule undoes the binding.
 */
#include "plantdb/language_module.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "platform/files/file_io.h"

namespace tarnel {

const char* const kLangExportNames[kLangExportCount] = {
    "GetString",        "GetLanguageID",    "GetLanguageDir",
    "GetHelpFileName",  "GetDateFormat",    "UnConvertedNowDate",
    "ConvertedNowDate", "GetEditMask",      "ConvertDateToStringByLanguage",
    "DateUnConvert",    "ShortDateConvert", "DateIsTrue",
    "GetDateStr"};

TLanguageModule LanguageModule;

namespace {

// Positions in kLangExportNames.
enum {
  // This enum must stay in the same order as kLangExportNames, because Export looks names up by
  // these positions.
  xGetString,
  xGetLanguageID,
  xGetLanguageDir,
  xGetHelpFileName,
  xGetDateFormat,
  xUnConvertedNowDate,
  xConvertedNowDate,
  xGetEditMask,
  xConvertDateToStringByLanguage,
  xDateUnConvert,
  xShortDateConvert,
  xDateIsTrue,
  xGetDateStr,
};

// A length-prefixed buffer: byte 0 holds the count and the text follows, so at most 255 characters
// pass either way; it starts zeroed, so an untouched buffer reads as empty.
struct TCountedBuf {
  TLangStr b;
  TCountedBuf() { std::memset(b, 0, sizeof b); }
  explicit TCountedBuf(std::string_view s) : TCountedBuf() {
    const std::size_t n = std::min<std::size_t>(s.size(), 255);
    b[0] = static_cast<unsigned char>(n);
    std::memcpy(b + 1, s.data(), n);
  }
  std::string_view View() const { return {reinterpret_cast<const char*>(b + 1), b[0]}; }
  std::string Text() const { return std::string(View()); }
};

template <class Fn>
Fn Export(TLibHandle lib, int which) {
  return reinterpret_cast<Fn>(GetProcAddress(lib, kLangExportNames[which]));
}

void ShowLoadError() { LangMessageDlg(kLanguageLoadError, mtError, mbOK, kLanguageLoadErrorHelp, 0); }

// The date services of lang_texts.h call the bound library functions through these.
std::string CallConvert(TLangDateConvertFn fn, std::string_view in) {
  const TCountedBuf src(in);
  TCountedBuf out;
  fn(src.b, out.b);
  return out.Text();
}
std::string CallText(TLangDateTextFn fn) {
  TCountedBuf out;
  fn(out.b);
  return out.Text();
}
std::string BoundStoredToDisplay(std::string_view s) { return CallConvert(LanguageModule.StoredToDisplay, s); }
std::string BoundDisplayToStored(std::string_view d) { return CallConvert(LanguageModule.DisplayToStored, d); }
std::string BoundStoredToShort(std::string_view s) { return CallConvert(LanguageModule.StoredToShort, s); }
std::string BoundTodayDisplay() { return CallText(LanguageModule.TodayDisplay); }
std::string BoundTodayStored() { return CallText(LanguageModule.TodayStored); }
bool BoundIsValidDisplay(std::string_view d) {
  const TCountedBuf src(d);
  return LanguageModule.IsValidDisplay(src.b) != 0;
}

}  // namespace

bool IsRefTableFile(const std::filesystem::path& path) {
  const int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return false;
  char sig[4];
  ssize_t n;
  // Reads the first four bytes from the file's start and retries while a signal interrupts the
  // read; a short read or a failed open counts as not a table.
  do n = ::pread(fd, sig, sizeof sig, 0);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof sig) && std::memcmp(sig, "A101", 4) == 0;
}

bool CheckLanguageDir(const std::filesystem::path& directory, const std::string& language_dir,
                      const std::string& help_file) {
  const std::filesystem::path dir = directory / language_dir;
  std::error_code ec;
  // An empty help-file name fails at once; the help file and the tables are looked up through
  // FindFileNoCase inside directory / language_dir.
  if (help_file.empty() || !std::filesystem::is_regular_file(FindFileNoCase(dir, help_file), ec)) return false;
  for (const char* table : {"nss.tpf", "gr_ob.tpf", "naim_m.tpf"})
    if (!IsRefTableFile(FindFileNoCase(dir, table))) return false;
  return true;
}

TLibHandle OpenLanguageModule(const std::filesystem::path& directory, const std::string& file,
                              std::string* language_name) {
  TLibHandle lib = LoadLibrary(directory / file);
  if (!lib) return nullptr;
  bool complete = true;
  // The loop does not stop at a missing export, so the language name is read whenever
  // GetLanguageID exists, even for a library that is then refused.
  for (int i = 0; i < kLangExportCount; ++i) {
    void* p = GetProcAddress(lib, kLangExportNames[i]);
    if (!p) {
      complete = false;
    } else if (i == xGetLanguageID && language_name) {
      TCountedBuf name;
      reinterpret_cast<TLangGetLanguageIDFn>(p)(name.b);
      *language_name = name.Text();
    }
  }
  if (!complete) {
    FreeLibrary(lib);
    return nullptr;
  }
  TCountedBuf help, dir;
  Export<TLangGetHelpFileNameFn>(lib, xGetHelpFileName)(1, help.b);
  Export<TLangGetLanguageDirFn>(lib, xGetLanguageDir)(dir.b);
  // A library whose directory check fails is freed and refused, so nothing of it has been bound
  // yet.
  if (!CheckLanguageDir(directory, dir.Text(), help.Text())) {
    FreeLibrary(lib);
    return nullptr;
  }
  return lib;
}

bool LoadLanguage(const std::filesystem::path& directory, const std::string& file) {
  std::string name;
  TLibHandle lib = OpenLanguageModule(directory, file, &name);
  if (!lib) {
    ShowLoadError();
    return false;
  }
  LanguageName = name;

  TCountedBuf dir, help, short_fmt, long_fmt;
  Export<TLangGetLanguageDirFn>(lib, xGetLanguageDir)(dir.b);
  LanguageDir = dir.Text();
  Export<TLangGetHelpFileNameFn>(lib, xGetHelpFileName)(1, help.b);
  AppHelpFile = FindFileNoCase(directory / LanguageDir, help.Text()).string();
  // Argument 1 fetches the format stored as the short one and 0 the long one.
  Export<TLangGetDateFormatFn>(lib, xGetDateFormat)(1, short_fmt.b);
  LangShortDateFormat = short_fmt.Text();
  Export<TLangGetDateFormatFn>(lib, xGetDateFormat)(0, long_fmt.b);
  LangLongDateFormat = long_fmt.Text();

  TLanguageModule m;
  m.Handle = lib;
  m.EditMask = Export<TLangDateTextFn>(lib, xGetEditMask);
  m.StoredToDisplay = Export<TLangDateConvertFn>(lib, xConvertDateToStringByLanguage);
  m.DisplayToStored = Export<TLangDateConvertFn>(lib, xDateUnConvert);
  m.StoredToShort = Export<TLangDateConvertFn>(lib, xShortDateConvert);
  m.TodayDisplay = Export<TLangDateTextFn>(lib, xConvertedNowDate);
  m.TodayStored = Export<TLangDateTextFn>(lib, xUnConvertedNowDate);
  m.IsValidDisplay = Export<TLangDateIsTrueFn>(lib, xDateIsTrue);

  try {
    const auto get_string = Export<TLangGetStringFn>(lib, xGetString);
    for (int g = 0; g < kLangGroups; ++g) {
      // Group 33 asks for 4 + 51 = 55 texts, so indexes 4..54 land in the batch-help lines through
      // SetLangText's mapping.
      const int n = g == 33 ? 4 + kBatchHelpLines : LangGroupCount(g);
      for (int i = 0; i < n; ++i) {
        TCountedBuf text;
        get_string(g, i, text.b);
        SetLangText(g, i, text.View());
      }
    }
  } catch (...) {
    FreeLibrary(lib);
    ShowLoadError();
    return false;
  }

  // A library loaded before (only tests load twice) goes once the new one is bound.
  const TLibHandle previous = LanguageModule.Handle;
  // The new functions are bound before the previous library is freed, so the date services never
  // call into an unloaded library.
  LanguageModule = m;
  SetLangDateFunctions({BoundStoredToDisplay, BoundDisplayToStored, BoundStoredToShort, BoundTodayDisplay,
                        BoundTodayStored, BoundIsValidDisplay});
  FreeLibrary(previous);
  return true;
}

void ReleaseLanguageModule() {
  // The date services go back to their defaults before the library is freed, so no bound wrapper
  // runs afterwards.
  ResetLangDateFunctions();
  const TLibHandle lib = LanguageModule.Handle;
  LanguageModule = TLanguageModule{};
  FreeLibrary(lib);
}

int BatchHelpLineCount() {
  const std::string& s = BatchHelpLine(0);
  std::size_t p = s.find_first_not_of(' ');
  if (p == std::string::npos) return 1;
  bool negative = false;
  if (s[p] == '+' || s[p] == '-') negative = s[p++] == '-';
  if (p >= s.size()) return 1;
  long n = 0;
  for (; p < s.size(); ++p) {
    if (s[p] < '0' || s[p] > '9') return 1;
    // Once the value passes 51 it stops growing, so a long run of digits cannot overflow.
    if (n <= kBatchHelpLines) n = n * 10 + (s[p] - '0');
  }
  if (negative) return 0;
  return static_cast<int>(std::min<long>(n, kBatchHelpLines - 1));
}

}  // namespace tarnel
