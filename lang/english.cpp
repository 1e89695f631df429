/*
 * English settings: month-day-year dates with a slash separator and matching formats.
 */
#include "lang/lang_library.h"

namespace tarnel_lang {

const TLanguageInfo kLanguage = {"English",      "English",         "Tarnel.html",  "mm/dd/yyyy",
                                 "mmmm d, yyyy", "!99/99/9999;1;_", doMonthDayYear, '/'};

}  // namespace tarnel_lang
