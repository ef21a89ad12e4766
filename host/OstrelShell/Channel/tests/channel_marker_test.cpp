/*
 * Tests the marker's stripe geometry, colours, header and place in a main window on real widgets.
 * Each header test makes its own MarkerPreferences, so a collapse cannot leak into another test,
 * while headers built on the same one share the flag. The collapse tests read states without
 * showing a window; the sentence and placement tests show theirs, because they compare laid-out
 * positions and sizes.
 */
#include "OstrelShell/Channel/channel_chip.h"
#include "OstrelShell/Channel/channel_header.h"
#include "OstrelShell/Channel/channel_palette.h"
#include "OstrelShell/Channel/channel_stripes.h"

#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ostrel::shell;
using ostrel::platform::MemoryDefaults;
using ostrel::platform::Preferences;

namespace {

// `preferences` is built on `defaults`, so `defaults` must stay declared first: members are made
// in that order and destroyed in reverse.
struct MarkerPreferences {
  MemoryDefaults defaults;
  Preferences preferences{defaults};
};

void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

}  // namespace

TEST(ChannelStripes, CoverTheCanvasEightApart) {
  const QList<QLineF> lines = stripeLines(QSizeF(100, 6));
  // The starts go from -6 to 106, the last one below 100 + 8, which makes 112 / 8 + 1 = 15 lines.
  ASSERT_EQ(lines.size(), 15);
  EXPECT_EQ(lines.front(), QLineF(-6, 6, 0, 0));
  EXPECT_EQ(lines.back(), QLineF(106, 6, 112, 0));
  // Whole numbers of this size are exact as doubles, so plain equality holds.
  for (qsizetype i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].x1() - lines[i - 1].x1(), 8);
  EXPECT_TRUE(stripeLines(QSizeF(0, 6)).isEmpty());
}

TEST(ChannelPalette, EachColourHasItsLightAndDarkValue) {
  using ChannelPalette::Name;
  using Fairglow::Scheme;
  const struct {
    Name name;
    QColor light;
    QColor dark;
  } cases[] = {
      {Name::channel, QColor(162, 101, 0), QColor(237, 177, 97)},
      {Name::fg, QColor(110, 66, 0), QColor(247, 195, 131)},
      {Name::soft, QColor(255, 234, 206), QColor(63, 41, 9)},
      {Name::line, QColor(231, 196, 153), QColor(101, 70, 29)},
      {Name::edge, QColor(134, 88, 18), QColor(29, 13, 0)},
      {Name::ink, QColor(156, 85, 0, 230), QColor(252, 180, 82, 217)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.light.name().toStdString());
    // Compared as 8-bit rgba because the ink is made from fractions: QColor stores 16 bits for
    // each part, and its own equality would see alpha 0.9 and 230 as different.
    EXPECT_EQ(ChannelPalette::color(c.name, Scheme::light).rgba(), c.light.rgba());
    EXPECT_EQ(ChannelPalette::color(c.name, Scheme::dark).rgba(), c.dark.rgba());
    // Passing a palette goes through schemeOf, so this also checks that each Fairglow palette's
    // window colour falls on its own side of the limit.
    EXPECT_EQ(ChannelPalette::color(c.name, Fairglow::palette(Scheme::dark)).rgba(), c.dark.rgba());
    EXPECT_EQ(ChannelPalette::color(c.name, Fairglow::palette(Scheme::light)).rgba(), c.light.rgba());
  }
}

TEST(ChannelHeader, DismissingInOneWindowCollapsesEveryHeaderAndATapOnTheBarBringsItBack) {
  // Declared ahead of the headers so that it is destroyed after them, as they keep a reference to
  // its preferences.
  MarkerPreferences shared;
  ChannelHeaderView first(shared.preferences, std::nullopt);
  ChannelHeaderView second(shared.preferences, std::nullopt);
  // Neither header is ever shown, so isVisible would be false in any case; isHidden tells what
  // follow() asked for.
  EXPECT_FALSE(first.banner()->isHidden());
  EXPECT_TRUE(first.bar()->accessibleName().isEmpty());

  first.dismissButton()->click();
  EXPECT_TRUE(first.banner()->isHidden());
  EXPECT_TRUE(second.banner()->isHidden());
  EXPECT_EQ(shared.defaults.value(channelCollapsedKey), QVariant(true));
  EXPECT_EQ(second.bar()->accessibleName(), "Next channel — show details");

  // The tap goes to the header whose button was not clicked, which shows that either one can bring
  // both banners back.
  tap(second.bar());
  EXPECT_FALSE(first.banner()->isHidden());
  EXPECT_FALSE(second.banner()->isHidden());
}

TEST(ChannelHeader, ATapOnTheBarWhileTheBannerShowsChangesNothing) {
  MarkerPreferences shared;
  ChannelHeaderView header(shared.preferences, std::nullopt);
  QSignalSpy changed(&shared.preferences, &Preferences::changed);
  tap(header.bar());
  EXPECT_EQ(changed.size(), 0);
  // An invalid value means that the key was never written, not that false was stored again.
  EXPECT_FALSE(shared.defaults.value(channelCollapsedKey).isValid());
  EXPECT_FALSE(header.banner()->isHidden());
}

TEST(ChannelHeader, AStoredCollapseOutlastsTheHeaderAndWhatsNewNeedsAnAddress) {
  MarkerPreferences shared;
  shared.defaults.setValue(channelCollapsedKey, QStringLiteral("true"));  // as a settings file holds it
  ChannelHeaderView collapsed(shared.preferences, QUrl("https://example.org/changes"));
  EXPECT_TRUE(collapsed.banner()->isHidden());
  ASSERT_NE(collapsed.whatsNewLink(), nullptr);
  EXPECT_TRUE(collapsed.whatsNewLink()->text().contains("https://example.org/changes"));
  ChannelHeaderView without(shared.preferences, std::nullopt);
  EXPECT_EQ(without.whatsNewLink(), nullptr);
}

TEST(ChannelHeader, TheSentenceStaysOnOneLineInANarrowWindow) {
  MarkerPreferences shared;
  ChannelHeaderView header(shared.preferences, std::nullopt);
  header.resize(1200, header.sizeHint().height());
  header.show();
  // Lets waiting layout and resize events run before the height is read.
  QTest::qWait(0);
  const int wide = header.banner()->height();
  header.resize(220, header.sizeHint().height());
  QTest::qWait(0);
  // A sentence wrapped onto a second line would make the banner taller.
  EXPECT_EQ(header.banner()->height(), wide);
  EXPECT_LE(header.banner()->findChild<ChannelSentence*>()->width(), 220);
  EXPECT_TRUE(ChannelSentence::text().startsWith("You're on the Next channel"));
}

TEST(ChannelMarker, SitsUnderTheToolbarAheadOfTheOtherBarsWithOneChip) {
  MarkerPreferences shared;
  QMainWindow window;
  auto* toolbar = new QToolBar(&window);
  window.addToolBar(toolbar);
  window.addToolBarBreak();
  auto* banner = new QToolBar(&window);
  banner->addWidget(new QLabel("banner"));
  window.addToolBar(banner);
  window.setCentralWidget(new QWidget);
  ChannelHeaderView* header = installChannelMarker(window, *toolbar, banner, shared.preferences, std::nullopt);
  // installChannelMarker has already added a chip to this toolbar, so this call must find it and
  // leave it alone.
  ChannelTitlebarAccessory::install(toolbar);  // a second time
  window.resize(600, 400);
  window.show();
  // The toolbars get their final places only once the window is laid out and on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The header sits inside a toolbar of its own, so its position is mapped to the window, in whose
  // coordinates the other toolbars' geometry is given.
  const int headerTop = header->mapTo(&window, QPoint()).y();
  EXPECT_GE(headerTop, toolbar->geometry().bottom());
  EXPECT_LT(headerTop, banner->geometry().top());
  EXPECT_EQ(toolbar->findChildren<ChannelChipView*>().size(), 1);
}
