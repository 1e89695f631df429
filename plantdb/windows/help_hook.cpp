#include "help_hook.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

#include "help.h"
#include "lang_texts.h"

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
    if (k->key() != Qt::Key_F1 || k->modifiers() != Qt::NoModifier) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    const std::int32_t context = HelpContextOf(w);
    if (context <= 0) return false;
    ShowHelpContext(AppHelpFile, context);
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

QObject* InstallQtHelp(QApplication* app) {
  SetHelpOpener([](const std::string& url) {
    return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url)));
  });
  if (!app) return nullptr;
  auto* filter = new THelpKeyFilter(app);
  app->installEventFilter(filter);
  return filter;
}

}  // namespace tarnel
