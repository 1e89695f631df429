/*
 * Keeps help contexts on widgets as a dynamic property and maps an unmodified F1 to the nearest
 * positive context up the parent chain. It shows the program help, or a message naming the help
 * file when nothing can display it.
 */
#include "plantdb/windows/help_hook.h"

#include <QApplication>
#include <QKeyEvent>

#include "plantdb/lang_texts.h"
#include "plantdb/ui_host.h"
#include "platform/help.h"
#include "platform/text/codepage.h"
#include "platform/windows/desktop_opener.h"

namespace tarnel {
namespace {

const char* const kHelpContextProperty = "tarnelHelpContext";

class THelpKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Only a bare F1 is handled; Shift+F1 or Ctrl+F1 pass on to the widget.
    if (k->key() != Qt::Key_F1 || k->modifiers() != Qt::NoModifier) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    const std::int32_t context = HelpContextOf(w);
    // Without a context anywhere up the chain the key is left to the widget; with one it is
    // consumed.
    if (context <= 0) return false;
    ShowProgramHelp(AppHelpFile, context);
    return true;
  }
};

}  // namespace

void SetHelpContext(QWidget* w, std::int32_t context) {
  if (w) w->setProperty(kHelpContextProperty, context);
}

std::int32_t HelpContextOf(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const std::int32_t c = w->property(kHelpContextProperty).toInt();
    if (c > 0) return c;
  }
  return 0;
}

void ShowProgramHelp(const std::filesystem::path& help_file, std::int32_t context) {
  // A context of zero or less opens the contents instead of a topic.
  const bool shown = context > 0 ? ShowHelpContext(help_file, context) : ShowHelpContents(help_file);
  if (!shown) LangMessageDlg(LangText(1, 37) + Utf8ToCp1251(help_file.string()), mtInformation, mbOK, 0);
}

TUrlOpener DesktopHelpOpener() {
  // xdg-open takes a file it has no program for and shows nothing: the type is asked first.
  return [](const std::string& url) { return DesktopOpenUrl(url, "text/html"); };
}

QObject* CreateHelpKeyFilter(QApplication* app) {
  if (!app) return nullptr;
  // The filter is parented to the application, so it is deleted along with it.
  auto* filter = new THelpKeyFilter(app);
  app->installEventFilter(filter);
  return filter;
}

}  // namespace tarnel
