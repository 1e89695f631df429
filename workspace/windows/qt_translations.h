#pragma once
// Qt's own texts (standard buttons, file, print and colour dialogs) in the language of
// the loaded language library, from the catalogues installed with Qt.
#include <string>

namespace tarnel {

// language_name: the library's language name ("Russian", "English"). Replaces the
// catalogue installed before; a language Qt has no catalogue for leaves Qt's own
// English texts (false). Needs the application.
bool InstallQtTranslations(const std::string& language_name);

}  // namespace tarnel
