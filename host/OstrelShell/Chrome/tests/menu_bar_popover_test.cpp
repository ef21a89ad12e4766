// The tray popover: the list or the empty voice, rows that never scroll, the count as given, the
// task legend, the hashtag words and texts drawn literally, elision that keeps the trailing text,
// hover and clicks, Ctrl+O and the eyebrow.
#include "OstrelShell/Chrome/menu_bar_popover.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "OstrelShell/Chrome/keycap.h"

namespace ostrel::shell {
namespace {

using PopoverMode = MenuBarPopover::CaptureMode;

// The text fills the first member as well as the primary one, so rows with different texts differ
// in both. There is no trailing text and, by default, an empty function, which means a row without
// an action. Tests that need trailing text set it on the returned item.
GlanceRow::Item rowItem(const QString& primary, std::function<void()> onOpen = {}) {
  return {primary, GlanceRow::Leading::timestamp("09:41"), primary, std::nullopt, false, std::move(onOpen)};
}

QList<GlanceRow::Item> rowItems(int count) {
  QList<GlanceRow::Item> items;
  for (int i = 0; i < count; ++i) items.append(rowItem(QStringLiteral("entry %1").arg(i)));
  return items;
}

// Stands in for the popover's owner and counts what its callbacks report. They capture this, so
// the owner has to outlive the popover; the tests declare it first, which destroys it last.
struct PopoverOwner {
  int commits = 0;
  int footerRuns = 0;

  std::unique_ptr<MenuBarPopover> make(PopoverMode mode, QList<GlanceRow::Item> rows, int count = -1,
                                       const QString& eyebrow = "Write → Today") {
    // A negative count means "as many as there are rows"; five rows with a count of 12 give a
    // heading of 12. It is worked out before the return statement because the rows are moved away
    // there.
    const int shown = count < 0 ? int(rows.size()) : count;
    return std::make_unique<MenuBarPopover>(mode, eyebrow, [this] { ++commits; },
                                            MenuBarPopover::Section{"Today", shown}, std::move(rows),
                                            EmptyVoice::Lines{"Nothing here.", "Write something."}, "Open the app",
                                            [this] { ++footerRuns; });
  }
};

// The ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
// test as well.
void showActive(QWidget& widget) {
  widget.show();
  widget.activateWindow();
  QApplication::setActiveWindow(&widget);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
}

// Sends the enter or leave event straight to the widget, so the result doesn't depend on where the
// real pointer is.
void hover(QWidget* widget, bool inside) {
  if (inside) {
    QEnterEvent enter(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
  }
}

// Empty voice and heading exclude each other: with no rows only the voice exists, with one row
// only the heading. The absent one is a null pointer, not a hidden widget, so its position is
// checked only in the empty case.
TEST(MenuBarPopover, WithoutRowsTheEmptyVoiceStandsBetweenTheDividersWithoutAHeading) {
  for (const int count : {0, 1}) {
    SCOPED_TRACE(count);
    PopoverOwner owner;
    auto popover = owner.make(PopoverMode::note, rowItems(count));
    popover->show();
    EXPECT_EQ(popover->emptyVoice() != nullptr, count == 0);
    EXPECT_EQ(popover->sectionHeading() != nullptr, count > 0);
    EXPECT_EQ(popover->rows().size(), count);
    if (count == 0) {
      EXPECT_TRUE(popover->emptyVoice()->isVisible());
      EXPECT_EQ(popover->emptyVoice()->text()->text(), "Nothing here.\nWrite something.");
      EXPECT_EQ(popover->emptyVoice()->glyph()->text(), "∅");
      EXPECT_GT(popover->emptyVoice()->geometry().top(), popover->captureField()->mapTo(popover.get(), QPoint()).y());
      EXPECT_LT(popover->emptyVoice()->geometry().bottom(), popover->footer()->geometry().top());
    }
  }
}

TEST(MenuBarPopover, TwentyRowsAreAllLaidOutOneUnderAnotherWithoutScrolling) {
  PopoverOwner owner;
  auto popover = owner.make(PopoverMode::note, rowItems(20));
  popover->show();
  QApplication::processEvents();
  EXPECT_EQ(popover->width(), 320);
  EXPECT_TRUE(popover->findChildren<QScrollArea*>().isEmpty());
  ASSERT_EQ(popover->rows().size(), 20);
  // Starting at -1 lets the first row begin at 0. QRect::bottom() is the last pixel row inside the
  // rectangle, so a top strictly greater than the previous bottom means that two rows share no
  // pixels.
  int previousBottom = -1;
  for (GlanceRow* row : popover->rows()) {
    // A row's own geometry is relative to its parent, so it is mapped into the popover before it
    // is compared with the popover's rectangle.
    const QRect inPopover(row->mapTo(popover.get(), QPoint()), row->size());
    EXPECT_TRUE(row->isVisible());
    EXPECT_GT(row->height(), 0);
    EXPECT_GT(inPopover.top(), previousBottom);
    EXPECT_TRUE(popover->rect().contains(inPopover)) << inPopover.y();
    previousBottom = inPopover.bottom();
  }
  EXPECT_LT(previousBottom, popover->footer()->geometry().top());
  // Fewer rows, a shorter panel.
  const int tall = popover->height();
  // The height is read straight after the call without running events, so setGlance has to resize
  // the panel itself, not leave it to a later layout pass.
  popover->setGlance({"Today", 2}, rowItems(2));
  EXPECT_LT(popover->height(), tall);
}

// The count belongs to the section and isn't derived from the rows: five rows are shown here under
// a heading that says 12.
TEST(MenuBarPopover, TheHeadingShowsTheCountAsGivenAndTheLabelUpperCased) {
  PopoverOwner owner;
  auto popover = owner.make(PopoverMode::note, rowItems(5), 12);
  EXPECT_EQ(popover->sectionCount()->text(), "12");
  EXPECT_EQ(popover->sectionLabel()->text(), "TODAY");
  EXPECT_EQ(popover->rows().size(), 5);
}

// The arrow, the middle dot and the return sign have no upper-case form, so only the letters may
// change.
TEST(MenuBarPopover, TheEyebrowIsUpperCasedAndSymbolsStay) {
  const std::pair<QString, QString> cases[] = {
      {"Write → Today", "WRITE → TODAY"},
      {"inbox · 3 ⏎", "INBOX · 3 ⏎"},
  };
  for (const auto& [given, shown] : cases) {
    PopoverOwner owner;
    EXPECT_EQ(owner.make(PopoverMode::note, {}, 0, given)->eyebrow()->text(), shown);
  }
}

TEST(MenuBarPopover, TaskModeShowsTheFourCaptureMarksAndNoteModeNone) {
  PopoverOwner owner;
  // The popover made here is a temporary that lives until the end of the statement. That is enough
  // for a null check, but a pointer taken from it must not be kept; the task popover below is held
  // in a variable for that reason.
  EXPECT_EQ(owner.make(PopoverMode::note, {})->facetLegend(), nullptr);
  auto task = owner.make(PopoverMode::task, {});
  ASSERT_NE(task->facetLegend(), nullptr);
  QStringList items;
  // Only direct children are taken, one per mark. Widgets nested inside a mark would otherwise add
  // entries of their own to the list.
  for (QWidget* item : task->facetLegend()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    items.append(item->accessibleName());
  }
  EXPECT_EQ(items, (QStringList{"!due", ">defer", "~estimate", "*energy"}));
  EXPECT_EQ(task->captureField()->mode(), PopoverMode::task);
  EXPECT_EQ(owner.make(PopoverMode::note, {})->captureField()->mode(), PopoverMode::note);
}

// Runs of spaces separate words and leave no empty pieces, so blank text gives an empty list. Tabs
// and line breaks don't separate. A word is marked when it starts with # and has something after
// it: "#tag," is marked together with its comma, while a lone "#" and "mid#dle" are not.
TEST(PrimaryPieces, SplitAtSpacesOnlyAndMarkTheHashtagWords) {
  const struct {
    QString text;
    QList<PrimaryPiece> pieces;
  } cases[] = {
      {"two  spaces", {{"two", false}, {"spaces", false}}},
      {"  ends  ", {{"ends", false}}},
      {"", {}},
      {"   ", {}},
      {"a # b", {{"a", false}, {"#", false}, {"b", false}}},
      {"#tag, done", {{"#tag,", true}, {"done", false}}},
      {"mid#dle", {{"mid#dle", false}}},
      {"##x", {{"##x", true}}},
      {"tab\there\nline", {{"tab\there\nline", false}}},
      {"<b>x</b> & <img src=y> #tag",
       {{"<b>x</b>", false}, {"&", false}, {"<img", false}, {"src=y>", false}, {"#tag", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(primaryPieces(c.text), c.pieces);
  }
}

// How many pixels of `image` lie within a small distance of `color`.
int pixelsNear(const QImage& image, const QColor& color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // The distance is the sum of the three channel differences. A pixel of (100, 100, 100)
      // against (110, 90, 115) gives 10 + 10 + 15 = 35 and counts; a sum of 40 does not. The
      // tolerance lets in pixels that text smoothing has slightly blended.
      if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
              std::abs(pixel.blue() - color.blue()) < 40) {
        ++count;
      }
    }
  }
  return count;
}

// The shown text is the pieces joined by single spaces, so "plain  words" loses one space. Markup
// stays visible as typed. The colour check needs both outcomes, because a row that coloured
// everything would pass the first case alone.
TEST(MenuBarPopover, ARowDrawsItsTextLiterallyWithOnlyTheHashtagInItsColour) {
  const QString markup = "<b>x</b> & <img src=y> #tag";
  const struct {
    QString primary;
    QString shown;
    bool coloured;
  } cases[] = {
      {markup, markup, true},
      {"plain  words", "plain words", false},
      {"a # b mid#dle", "a # b mid#dle", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.primary.toStdString());
    GlanceRow row(rowItem(c.primary));
    // The row is made wide so that these short texts aren't cut and the shown text can be compared
    // whole.
    row.resize(600, row.sizeHint().height());
    row.show();
    EXPECT_EQ(row.shownPrimary(), c.shown);
    QImage image(row.primaryView()->size(), QImage::Format_RGB32);
    image.fill(Fairglow::color(Fairglow::ColorName::bgElevated));
    // Empty render flags leave out the widget's background and its children. Only what the view
    // itself paints lands on the filled image, so any hashtag-coloured pixels come from its text.
    row.primaryView()->render(&image, {}, {}, QWidget::RenderFlags());
    EXPECT_EQ(pixelsNear(image, Fairglow::color(Fairglow::ColorName::hashtagFg)) > 0, c.coloured);
  }
}

TEST(MenuBarPopover, ALongTextIsCutOnOneLineAndTheTrailingTextKeepsItsPlace) {
  // Twelve times 21 characters plus "#end" makes 256, far more than fits on one line of a panel
  // 320 pixels wide.
  const QString long_ = QString("a long line of words ").repeated(12) + "#end";
  GlanceRow::Item item = rowItem(long_);
  item.trailing = "2d";
  PopoverOwner owner;
  QList<GlanceRow::Item> rows{item};
  auto popover = owner.make(PopoverMode::note, rows);
  popover->show();
  QApplication::processEvents();
  GlanceRow* row = popover->rows().value(0);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->shownPrimary().endsWith("…"));
  EXPECT_LT(row->shownPrimary().size(), long_.size());
  // Without the final ellipsis the rest must be an exact start of the full text. That works here
  // because the words are one space apart; doubled spaces would be collapsed and break the
  // comparison.
  EXPECT_TRUE(long_.startsWith(row->shownPrimary().chopped(1)));
  ASSERT_NE(row->trailing(), nullptr);
  EXPECT_EQ(row->trailing()->text(), "2d");
  EXPECT_TRUE(row->trailing()->isVisible());
  // QRect::right() is the last pixel inside, one less than x plus width. With a margin of 8, a row
  // 300 wide would put it at 300 - 8 - 1 = 291.
  EXPECT_EQ(row->trailing()->geometry().right(), row->width() - 8 - 1);
  EXPECT_LE(row->primaryView()->geometry().right(), row->trailing()->geometry().left());
  EXPECT_LE(row->height(), row->sizeHint().height());  // one line
}

// The third case sets the warning flag without a trailing text: no label may appear, so there is
// nothing to colour. The timestamp is checked in all three cases and stays faint whatever the flag
// says.
TEST(MenuBarPopover, TrailingWarnTurnsOnlyTheTrailingTextToTheWarningColour) {
  using Fairglow::ColorName;
  const struct {
    std::optional<QString> trailing;
    bool warn;
    std::optional<ColorName> colour;
  } cases[] = {
      {"overdue", true, ColorName::warn},
      {"soon", false, ColorName::fgMuted},
      {std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    GlanceRow::Item item = rowItem("a row");
    item.trailing = c.trailing;
    item.trailingWarn = c.warn;
    GlanceRow row(item);
    // This has to be an ASSERT, since the colour check below dereferences the trailing label.
    ASSERT_EQ(row.trailing() != nullptr, c.colour.has_value());
    if (c.colour) {
      EXPECT_EQ(row.trailing()->palette().color(QPalette::WindowText), Fairglow::color(*c.colour));
    }
    EXPECT_EQ(row.timestamp()->palette().color(QPalette::WindowText), Fairglow::color(ColorName::fgFaint));
  }
  // The leading part is either a timestamp or a dot, and the accessor of the one not used returns
  // null.
  GlanceRow dot({"d", GlanceRow::Leading::dot(), "a row", std::nullopt, false, {}});
  EXPECT_EQ(dot.timestamp(), nullptr);
  ASSERT_NE(dot.dot(), nullptr);
  EXPECT_EQ(dot.dot()->size(), QSize(7, 7));
}

TEST(MenuBarPopover, EveryRowLightsUpUnderThePointerAndOnlyARowWithAnActionOpens) {
  for (const bool opens : {false, true}) {
    SCOPED_TRACE(opens);
    int opened = 0;
    // An empty function is how a row says that it has no action. Such a row still has to light up,
    // but a click on it must call nothing.
    GlanceRow row(rowItem("a row", opens ? std::function<void()>([&] { ++opened; }) : std::function<void()>()));
    row.resize(300, row.sizeHint().height());
    row.show();
    hover(&row, true);
    EXPECT_TRUE(row.hovering());
    // Between the items counts as the row.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(2, row.height() / 2));
    // This click lands on a child widget, the one before on the row itself. Both have to reach the
    // row's action, hence two openings.
    QTest::mouseClick(row.primaryView(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, opens ? 2 : 0);
    hover(&row, false);
    EXPECT_FALSE(row.hovering());
  }
}

TEST(MenuBarPopover, CtrlOAndAClickRunTheFooterActionOnceEach) {
  PopoverOwner owner;
  auto popover = owner.make(PopoverMode::note, rowItems(1));
  ASSERT_NO_FATAL_FAILURE(showActive(*popover));
  // The key goes to the editor, so the test first waits until the field has taken the focus.
  ASSERT_TRUE(QTest::qWaitFor([&] { return popover->captureField()->editor()->hasFocus(); }, 1000));
  // Ctrl+O is pressed inside the capture field, where the user's focus normally is. It has to run
  // the footer's action from there without being taken as a commit.
  QTest::keyClick(popover->captureField()->editor(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(owner.footerRuns, 1);
  EXPECT_EQ(owner.commits, 0);
  QTest::mouseClick(popover->footer(), Qt::LeftButton, {}, QPoint(popover->footer()->width() / 2, 5));
  EXPECT_EQ(owner.footerRuns, 2);
  EXPECT_EQ(popover->footer()->keycap()->glyph(), "Ctrl+O");
  hover(popover->footer(), true);
  EXPECT_TRUE(popover->footer()->hovering());
  QTest::keyClick(popover->captureField()->editor(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(owner.commits, 1);
}

TEST(MenuBarPopover, ANoticeShowsUnderTheFieldAndGrowsThePanel) {
  PopoverOwner owner;
  auto popover = owner.make(PopoverMode::note, {});
  popover->show();
  // The heights are read with no event processing in between, so setNotice must resize the panel
  // at once. Clearing the notice has to bring back exactly this height, with no gap left over.
  const int before = popover->height();
  popover->setNotice("The folder is gone.");
  EXPECT_TRUE(popover->notice()->isVisible());
  EXPECT_GT(popover->height(), before);
  popover->setNotice({});
  EXPECT_FALSE(popover->notice()->isVisible());
  EXPECT_EQ(popover->height(), before);
}

}  // namespace
}  // namespace ostrel::shell

namespace ostrel::shell {
namespace {

TEST(MenuBarPopover, TextsTakeTheColoursOfTheSchemeShownWhenTheAppearanceChanges) {
  using Fairglow::ColorName;
  using Fairglow::Scheme;
  // The palette belongs to the whole application, so it is saved here and put back at the end. The
  // checks in the loop are EXPECTs, which don't leave the test early; a failing ASSERT would skip
  // the restore and pass the last scheme on to later tests.
  const QPalette before = QApplication::palette();
  PopoverOwner owner;
  auto popover = owner.make(PopoverMode::note, rowItems(1));
  popover->show();
  // The same popover goes through both schemes, so a colour fixed when it was built would fail in
  // at least one of them.
  for (const Scheme scheme : {Scheme::dark, Scheme::light}) {
    SCOPED_TRACE(scheme == Scheme::dark ? "dark" : "light");
    QApplication::setPalette(Fairglow::palette(scheme));
    QApplication::processEvents();
    EXPECT_EQ(popover->footer()->label()->palette().color(QPalette::WindowText), Fairglow::color(ColorName::fg, scheme));
    EXPECT_EQ(popover->captureField()->editor()->palette().color(QPalette::Text), Fairglow::color(ColorName::fg, scheme));
    EXPECT_EQ(popover->eyebrow()->palette().color(QPalette::WindowText), Fairglow::color(ColorName::accent, scheme));
    EXPECT_EQ(popover->rows().value(0)->timestamp()->palette().color(QPalette::WindowText),
              Fairglow::color(ColorName::fgFaint, scheme));
  }
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace ostrel::shell
