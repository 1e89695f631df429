/*
 * Russian settings: day-month-year dates with a dot separator and matching formats.
 */
#include "lang/lang_library.h"

namespace tarnel_lang {

const TLanguageInfo kLanguage = {"Russian",     "Russian",         "Tarnel.html",  "dd.mm.yyyy",
                                 "d mmmm yyyy", "!99.99.9999;1;_", doDayMonthYear, '.'};

}  // namespace tarnel_lang
