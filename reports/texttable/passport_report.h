#pragma once
// The passport as text for the preview; its content is reports/content/passport.h.
#include <string>
#include <vector>

#include "reports/content/passport.h"

namespace tarnel {

class TAgregat;

// The preview's point table (memo QRMemo4, code page 866).
std::vector<std::string> PassportPointLines(const TPassportReport& r);

}  // namespace tarnel
