// The application object of the report window tests.
#include <QApplication>

#include "tests/reports/report_support.h"

namespace tarnel::test {

QApplication& ReportTestApp() {
  static int argc = 1;
  static char name[] = "reports_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace tarnel::test

// Fontconfig keeps its caches to the end of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
