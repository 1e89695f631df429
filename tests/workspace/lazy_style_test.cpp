// The style whose standard icons are taken when first used draws what its base draws.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QStyleFactory>
#include <QWidget>
#include <memory>

#include "workspace/windows/lazy_style.h"

namespace tarnel::test {
namespace {

class LazyIconStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    // A QApplication is made only when none exists yet, and app_ owns it. argc and argv are
    // fixture members so they outlive it.
    if (!qApp) app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  int argc_ = 1;
  char arg0_[8] = "tarnel";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
};

QImage Drawn(const QIcon& icon, int size) { return icon.pixmap(size).toImage(); }

// Makes a new instance of the running style by its name. The caller owns it, and QStyleFactory
// returns null for a name it cannot make.
std::unique_ptr<QStyle> BaseStyle() {
  return std::unique_ptr<QStyle>(QStyleFactory::create(QApplication::style()->name()));
}

TEST_F(LazyIconStyle, IconsDrawAsTheBaseStylesIcons) {
  // release hands the new base style over to lazy, and a second instance made the same way serves
  // as the reference.
  TLazyIconStyle lazy(BaseStyle().release());
  const std::unique_ptr<QStyle> base = BaseStyle();
  const QStyle::StandardPixmap cases[] = {QStyle::SP_ToolBarHorizontalExtensionButton,
                                          QStyle::SP_TitleBarMenuButton,
                                          QStyle::SP_DialogCloseButton,
                                          QStyle::SP_MessageBoxWarning,
                                          QStyle::SP_FileDialogContentsView,
                                          QStyle::SP_ArrowBack};
  for (QStyle::StandardPixmap which : cases) {
    SCOPED_TRACE(static_cast<int>(which));
    const QIcon mine = lazy.standardIcon(which);
    const QIcon theirs = base->standardIcon(which);
    ASSERT_FALSE(theirs.isNull());
    EXPECT_FALSE(mine.isNull());
    // The two icons must offer the same sizes and draw identical images at 16 and 32 pixels.
    EXPECT_EQ(mine.availableSizes(), theirs.availableSizes());
    for (int size : {16, 32}) EXPECT_EQ(Drawn(mine, size), Drawn(theirs, size));
    // The free LazyStyleIcon must draw like the application style's own icon.
    EXPECT_EQ(Drawn(LazyStyleIcon(which), 16), Drawn(QApplication::style()->standardIcon(which), 16));
  }
}

TEST_F(LazyIconStyle, AnIconAskedForAWidgetThatIsGoneStillDraws) {
  // The widget is deleted before the icon is first drawn, so the icon must not depend on the
  // widget when it is finally made.
  TLazyIconStyle lazy(BaseStyle().release());
  auto* widget = new QWidget;
  const QIcon icon = lazy.standardIcon(QStyle::SP_TitleBarMenuButton, nullptr, widget);
  delete widget;
  EXPECT_EQ(Drawn(icon, 16), Drawn(BaseStyle()->standardIcon(QStyle::SP_TitleBarMenuButton), 16));
}

// Made once, at the first use of the icon or of a copy, and drawn as made.
TEST_F(LazyIconStyle, ALazyIconIsMadeOnceWhenFirstUsed) {
  QPixmap pm(16, 16);
  pm.fill(Qt::darkCyan);
  const QIcon plain(pm);
  int made = 0;
  const QIcon icon = LazyIcon([&] {
    ++made;
    return plain;
  });
  // Copying does not make the icon. Drawing the copy makes it once, and the later isNull,
  // actualSize and draw calls on the original reuse it, so made ends at 1.
  const QIcon copy = icon;
  EXPECT_EQ(made, 0);
  EXPECT_EQ(Drawn(copy, 16), Drawn(plain, 16));
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon.actualSize(QSize(32, 32)), plain.actualSize(QSize(32, 32)));
  EXPECT_EQ(Drawn(icon, 32), Drawn(plain, 32));
  EXPECT_EQ(made, 1);
  // A factory that returns a null icon yields a null lazy icon.
  EXPECT_TRUE(LazyIcon([] { return QIcon(); }).isNull());
}

TEST_F(LazyIconStyle, TheProgramsStyleKeepsTheBaseStyleAndItsPalette) {
  const QString name = QApplication::style()->name();
  const QPalette palette = QApplication::palette();
  // UseLazyStyleIcons wraps the current style in a proxy, and the checks below show that the base
  // style keeps its name and the palette stays unchanged.
  UseLazyStyleIcons();
  auto* lazy = qobject_cast<QProxyStyle*>(QApplication::style());
  ASSERT_NE(lazy, nullptr);
  EXPECT_EQ(lazy->baseStyle()->name(), name);
  EXPECT_EQ(QApplication::palette(), palette);
  QWidget w;
  EXPECT_EQ(w.style(), lazy);
  // A fresh style is set by name so that later tests do not inherit the proxy.
  QApplication::setStyle(QStyleFactory::create(name));
}

TEST_F(LazyIconStyle, AStyleThatCannotBeMadeAgainByItsNameStays) {
  const QString name = QApplication::style()->name();
  auto* own = new QProxyStyle(BaseStyle().release());
  // A proxy style cannot be made again from its name, so UseLazyStyleIcons leaves it in place.
  QApplication::setStyle(own);
  UseLazyStyleIcons();
  EXPECT_EQ(QApplication::style(), own);
  QApplication::setStyle(QStyleFactory::create(name));
}

}  // namespace
}  // namespace tarnel::test
