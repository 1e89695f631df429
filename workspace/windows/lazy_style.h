#pragma once
// The style's standard icons taken from the style when they are first drawn or
// measured. A style reads its icons from image files, and the first image read loads
// every image-format plugin of Qt; widgets that the first window builds but does not
// show (the menu bar's extension button, the tree window's system menu, the menus'
// items) then cost nothing at the start.
#include <QIcon>
#include <QProxyStyle>

namespace tarnel {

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
