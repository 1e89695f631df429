#include "workspace/windows/lazy_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>

namespace tarnel {
namespace {

class TLazyIconEngine : public QIconEngine {
 public:
  // style: the style asked when the icon is first used; none: the application's.
  TLazyIconEngine(QStyle::StandardPixmap which, const QStyle* style, const QWidget* widget)
      : which_(which), style_(const_cast<QStyle*>(style)), widget_(const_cast<QWidget*>(widget)), from_app_(!style) {}

  void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(p, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  QString iconName() override { return Icon().name(); }
  bool isNull() override { return Icon().isNull(); }
  QString key() const override { return QStringLiteral("TLazyIconEngine"); }
  QIconEngine* clone() const override { return new TLazyIconEngine(*this); }

 private:
  const QIcon& Icon() {
    if (!taken_) {
      const QStyle* style = from_app_ ? QApplication::style() : style_.data();
      if (style) icon_ = style->standardIcon(which_, nullptr, widget_.data());
      taken_ = true;
    }
    return icon_;
  }

  QStyle::StandardPixmap which_;
  QPointer<QStyle> style_;
  QPointer<QWidget> widget_;
  bool from_app_;
  bool taken_ = false;
  QIcon icon_;
};

}  // namespace

QIcon LazyStyleIcon(QStyle::StandardPixmap which) { return QIcon(new TLazyIconEngine(which, nullptr, nullptr)); }

TLazyIconStyle::TLazyIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon TLazyIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
  if (option) return QProxyStyle::standardIcon(which, option, widget);
  return QIcon(new TLazyIconEngine(which, baseStyle(), widget));
}

void UseLazyStyleIcons() {
  if (QStyle* base = QStyleFactory::create(QApplication::style()->name()))
    QApplication::setStyle(new TLazyIconStyle(base));
}

}  // namespace tarnel
