#pragma once
// Icons made when they are first drawn or measured, the style's standard icons among
// them. A style reads its icons from image files, and the first image read loads
// every image-format plugin of Qt; widgets that the first window builds but does not
// show (the menu bar's extension button, the tree window's system menu, the menus'
// items, the images of nodes not there) then cost nothing at the start.
#include <QIcon>
#include <QProxyStyle>
#include <functional>

namespace tarnel {

// The icon that make gives, made when the icon is first drawn or measured (make runs
// once for the icon and its copies made before then).
QIcon LazyIcon(std::function<QIcon()> make);

// The standard icon of the application's style as it stands when the icon is first
// used.
QIcon LazyStyleIcon(QStyle::StandardPixmap which);

// The base style with its standard icons lazy: an icon asked for without a style
// option is the base style's icon for the same widget, taken when first used (from
// no widget if that widget is gone by then). Everything else is the base style's.
class TLazyIconStyle : public QProxyStyle {
 public:
  // Takes the base style over.
  explicit TLazyIconStyle(QStyle* base);
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Puts a TLazyIconStyle over a new copy of the style the application uses (after
// QApplication); a style that cannot be made again by its name stays as it is.
void UseLazyStyleIcons();

}  // namespace tarnel
