/*
 * Defers the building of icons until they are first used. TLazyIconEngine holds a maker function,
 * runs it on the first paint, size or name query, and then keeps the result. LazyStyleIcon asks
 * whatever application style is current at that moment. TLazyIconStyle wraps a base style so that
 * standardIcon without an option returns such a deferred icon, and UseLazyStyleIcons installs it
 * over a fresh copy of the current style.
 */
#include "workspace/windows/lazy_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>
#include <functional>
#include <utility>

namespace tarnel {
namespace {

class TLazyIconEngine : public QIconEngine {
 public:
  explicit TLazyIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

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
  // The copy takes the maker or the finished icon; a clone made before first use runs the maker
  // again on its own.
  QIconEngine* clone() const override { return new TLazyIconEngine(*this); }

 private:
  const QIcon& Icon() {
    // The first call runs the maker and clears it, so every later call returns the stored icon.
    // Because this is not const, key() cannot use it.
    if (make_) {
      icon_ = make_();
      make_ = nullptr;
    }
    return icon_;
  }

  std::function<QIcon()> make_;  // empty once the icon is made
  QIcon icon_;
};

}  // namespace

QIcon LazyIcon(std::function<QIcon()> make) { return QIcon(new TLazyIconEngine(std::move(make))); }

// The application's style as it stands when the icon is first used.
QIcon LazyStyleIcon(QStyle::StandardPixmap which) {
  return LazyIcon([which] {
    const QStyle* style = QApplication::style();
    return style ? style->standardIcon(which) : QIcon();
  });
}

TLazyIconStyle::TLazyIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon TLazyIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
  // With a style option the icon is made at once; only option-less requests are deferred.
  if (option) return QProxyStyle::standardIcon(which, option, widget);
  // The guarded pointers mean that a style deleted before first use gives an empty icon, and a
  // deleted widget is passed as null.
  return LazyIcon([which, style = QPointer<QStyle>(baseStyle()), widget = QPointer<const QWidget>(widget)] {
    return style ? style->standardIcon(which, nullptr, widget.data()) : QIcon();
  });
}

void UseLazyStyleIcons() {
  // When the factory cannot recreate the current style by name, the style is left as it is.
  // Otherwise the proxy owns the base, and the application owns the proxy.
  if (QStyle* base = QStyleFactory::create(QApplication::style()->name()))
    QApplication::setStyle(new TLazyIconStyle(base));
}

}  // namespace tarnel
