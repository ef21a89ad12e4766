/*
 * Checks the sidebar's building blocks: the search text, header and Ctrl+K shortcut of
 * SuiteSidebar, the swap between clear button and key cap, and the header of SidebarSection.
 * SidebarRow is checked for its colours, for clicks and keys that count only when it is
 * interactive, and for its layout and painting. Signals are recorded with QSignalSpy, and rows are
 * given a size by hand before their geometry or pixels are read.
 */
#include "OstrelShell/Chrome/keycap.h"
#include "OstrelShell/Chrome/sidebar_row.h"
#include "OstrelShell/Chrome/sidebar_search_field.h"
#include "OstrelShell/Chrome/sidebar_section.h"
#include "OstrelShell/Chrome/suite_sidebar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace ostrel::shell;
using Fairglow::ColorName;
using Row = SidebarRow;

namespace {

// Takes the first argument of each emission in order, so the signal must have at least one
// argument, and one that converts to a string.
QStringList texts(const QSignalSpy& spy) {
  QStringList out;
  for (const QList<QVariant>& args : spy) out << args.at(0).toString();
  return out;
}

}  // namespace

TEST(SuiteSidebar, EveryChangeOfTheSearchTextIsReported) {
  SuiteSidebar sidebar("Search journal", new QWidget);
  QSignalSpy spy(&sidebar, &SuiteSidebar::searchTextChanged);
  QTest::keyClicks(sidebar.searchField()->lineEdit(), "ab");
  sidebar.setSearchText("#work");
  // Setting the text already there must report nothing, so "#work" appears once in the list. The
  // click on the clear button then adds the final empty string.
  sidebar.setSearchText("#work");
  sidebar.searchField()->findChild<QAbstractButton*>()->click();
  EXPECT_EQ(texts(spy), QStringList({"a", "ab", "#work", ""}));
  EXPECT_EQ(sidebar.searchText(), "");
  EXPECT_EQ(sidebar.searchField()->lineEdit()->placeholderText(), "Search journal");
}

TEST(SuiteSidebar, HeaderStandsAboveTheSearchFieldAndCanBeReplaced) {
  SuiteSidebar sidebar("Search journal", new QWidget);
  sidebar.resize(240, 400);
  sidebar.show();
  EXPECT_EQ(sidebar.header(), nullptr);
  // The field's top without a header is the baseline: a header must push the field down, and
  // removing it must bring back exactly this value.
  const int bare = sidebar.searchField()->geometry().top();
  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    // A QPointer turns null when its object is deleted, which lets the test see the old header go
    // without holding a dangling pointer.
    QPointer<QLabel> header = new QLabel(name);
    QPointer<QWidget> before = sidebar.header();
    sidebar.setHeader(header);
    QApplication::processEvents();
    // On the first pass this is null anyway, as no header was set; the second pass proves the
    // removal.
    EXPECT_FALSE(before);  // the header it replaces goes
    EXPECT_EQ(sidebar.header(), header);
    EXPECT_TRUE(header->isVisible());
    // Mapped to the sidebar's coordinates, so the comparison holds even if another widget lies
    // between the header and the sidebar.
    EXPECT_LT(header->mapTo(&sidebar, QPoint()).y(), sidebar.searchField()->geometry().top());
    EXPECT_GT(sidebar.searchField()->geometry().top(), bare);
  }
  sidebar.setHeader(nullptr);
  QApplication::processEvents();
  EXPECT_EQ(sidebar.searchField()->geometry().top(), bare);
}

TEST(SuiteSidebar, ClearButtonWhileThereIsTextElseTheKeycap) {
  SuiteSidebar sidebar("Search journal", new QWidget);
  SidebarSearchField* field = sidebar.searchField();
  auto* clear = field->findChild<QAbstractButton*>();
  auto* keycap = field->findChild<Keycap*>();
  ASSERT_TRUE(clear && keycap);
  EXPECT_EQ(clear->accessibleName(), "Clear search");
  // Built through QKeySequence because the native text of the shortcut differs between platforms.
  EXPECT_EQ(keycap->glyph(), QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText));
  sidebar.resize(320, 400);  // wide enough for the key cap beside the placeholder
  sidebar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
  const struct {
    const char* text;
    // Chips are not enabled on this field, so a single space counts as text and shows the clear
    // button. The empty text comes again at the end to check the way back.
    bool clearShown;
  } cases[] = {{"", false}, {" ", true}, {"meeting", true}, {"", false}};
  for (const auto& c : cases) {
    field->setText(c.text);
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents.
    EXPECT_EQ(!clear->isHidden(), c.clearShown) << '"' << c.text << '"';
    EXPECT_EQ(!keycap->isHidden(), !c.clearShown) << '"' << c.text << '"';
  }
}

TEST(SuiteSidebar, TheKeycapGivesWayToTheWholePlaceholderInANarrowSidebar) {
  SuiteSidebar sidebar("Search journal", new QWidget);
  SidebarSearchField* field = sidebar.searchField();
  auto* keycap = field->findChild<Keycap*>();
  ASSERT_TRUE(keycap);
  sidebar.resize(240, 400);  // the journal window's default sidebar width
  sidebar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
  EXPECT_TRUE(keycap->isHidden());
  const QLineEdit* edit = field->lineEdit();
  // The line edit must be wider than the placeholder, or the text would be cut even with the key
  // cap out of the way.
  EXPECT_GT(edit->width(), edit->fontMetrics().horizontalAdvance(edit->placeholderText()));
  sidebar.resize(600, 400);
  // Runs the event loop for a moment, so that the key cap may come back in a later layout pass.
  QTest::qWait(20);
  EXPECT_FALSE(keycap->isHidden());
}

TEST(SuiteSidebar, FindShortcutFocusesTheSearchFieldWhileShown) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Both widgets go into the window's layout, which makes the window their parent, so they are
  // freed with it.
  auto* sidebar = new SuiteSidebar("Search journal", new QWidget);
  auto* elsewhere = new QLineEdit;
  layout->addWidget(sidebar);
  layout->addWidget(elsewhere);
  window.show();
  window.activateWindow();
  // Shortcuts and keyboard focus need an active window, so the test stops here if the platform
  // does not give one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // Two rounds, with the focus moved away before each, show that the shortcut works more than
  // once.
  for (int press = 0; press < 2; ++press) {
    elsewhere->setFocus();
    ASSERT_TRUE(elsewhere->hasFocus());
    // Sent to the window and not to the field, so it is the shortcut that has to move the focus.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(sidebar->searchField()->isFocused()) << "press " << press;
  }
  elsewhere->setFocus();
  // Once hidden, the sidebar must let the key pass, and the focus stays in the other line edit.
  sidebar->hide();
  QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
  EXPECT_TRUE(elsewhere->hasFocus());
}

TEST(SidebarSection, HeaderShowsForATitleOrAnAction) {
  QAction add("New journal");
  const struct {
    const char* title;
    QAction* action;
    const char* shownTitle;  // null: no title label
  } cases[] = {
      {"Days", nullptr, "DAYS"},
      {"", &add, nullptr},
      {"Journals", &add, "JOURNALS"},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SidebarSection section(c.title, c.action);
    SCOPED_TRACE(c.title);
    // Fatal on a mismatch, since the next check dereferences the label.
    ASSERT_EQ(section.titleLabel() != nullptr, c.shownTitle != nullptr);
    if (c.shownTitle) {
      // The title is shown in capitals: "Days" becomes "DAYS".
      EXPECT_EQ(section.titleLabel()->text(), c.shownTitle);
    }
    ASSERT_EQ(section.actionButton() != nullptr, c.action != nullptr);
    if (c.action) {
      EXPECT_EQ(section.actionButton()->accessibleName(), "New journal");
    }
  }
  SidebarSection bare("", nullptr);
  EXPECT_EQ(bare.sizeHint().height(), 8) << "an empty header is an 8-pixel gap";
}

TEST(SidebarSection, ActionButtonRunsTheAction) {
  QAction add("New journal");
  // The spy listens to the QAction, not to the button, so whatever is connected to the action
  // would hear the click too, and just once.
  QSignalSpy spy(&add, &QAction::triggered);
  SidebarSection section("", &add);
  section.actionButton()->click();
  EXPECT_EQ(spy.size(), 1);
}

TEST(SidebarRow, SelectionWinsOverMuting) {
  const struct {
    // Without selection, muting makes the icon and the label fainter and leaves the count as it
    // was. With selection the muted flag changes nothing: all three parts take the accent.
    bool selected, muted;
    ColorName icon, label, count;
  } cases[] = {
      {false, false, ColorName::fgMuted, ColorName::fg, ColorName::fgMuted},
      {false, true, ColorName::fgFaint, ColorName::fgMuted, ColorName::fgMuted},
      {true, false, ColorName::accent, ColorName::accent, ColorName::accent},
      {true, true, ColorName::accent, ColorName::accent, ColorName::accent},
  };
  for (const auto& c : cases) {
    const Row::Colors colors = Row::colors(c.selected, c.muted);
    EXPECT_EQ(colors.icon, c.icon);
    EXPECT_EQ(colors.label, c.label);
    EXPECT_EQ(colors.count, c.count);
  }
}

TEST(SidebarRow, ClicksReachOnlyInteractiveRows) {
  for (bool interactive : {true, false}) {
    Row row({.leading = Row::Dot{ColorName::labelTeal}, .label = "Thu, Mar 5",
             .trailing = Row::Count{3}, .interactive = interactive});
    // The row has no parent layout to size it, so the test sets a width and the preferred height
    // before using its rect.
    row.resize(240, row.sizeHint().height());
    QSignalSpy spy(&row, &Row::clicked);
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.rect().center());  // the empty middle
    EXPECT_EQ(spy.size(), interactive ? 1 : 0);
  }
}

TEST(SidebarRow, KeyboardAndScreenReadersReachOnlyInteractiveRows) {
  for (bool interactive : {true, false}) {
    SCOPED_TRACE(interactive);
    Row row({.leading = Row::Dot{ColorName::accent}, .label = "Tea & cake", .trailing = Row::Count{3},
             .interactive = interactive});
    // With TabFocus the Tab key reaches the row, while a click leaves the focus where it was.
    EXPECT_EQ(row.focusPolicy(), interactive ? Qt::TabFocus : Qt::NoFocus);
    QSignalSpy spy(&row, &Row::clicked);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(&row, key);
    // The keys are sent straight to the row, so for a row that is not interactive it is the row
    // itself that must ignore them.
    EXPECT_EQ(spy.size(), interactive ? 3 : 0);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(face);
    // Role, name and description are the same for both kinds of row, and the count is given as the
    // description.
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), "Tea & cake");  // no mnemonic made of the "&"
    EXPECT_EQ(face->text(QAccessible::Description), "3");
  }
}

TEST(SidebarRow, HoverFollowsThePointerEvenWhenNotInteractive) {
  Row row({.leading = Row::Disclosure{true}, .label = "March", .interactive = false});
  row.resize(240, row.sizeHint().height());
  // Sent by hand, so the result does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&row, &enter);
  EXPECT_TRUE(row.isHovering());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&row, &leave);
  EXPECT_FALSE(row.isHovering());
}

TEST(SidebarRow, SelectedRowDrawsTheAccentBarAndHoverOnlyTheSoftLayer) {
  Row row({.leading = Row::Dot{ColorName::accent}, .label = "Today"});
  row.resize(240, row.sizeHint().height());
  const QRect highlight = row.layout().highlight;
  // Grabs the row afresh on each call, so it sees the current state. The image is in device
  // pixels, so the point is scaled: at a ratio of 2, (9, 14) reads (18, 28).
  auto pixel = [&](QPoint p) {
    const QImage image = row.grab().toImage();
    return image.pixelColor(p * image.devicePixelRatio());
  };
  // One pixel inside the highlight's left edge, where both the accent bar and the hover layer can
  // be seen.
  const QPoint bar(highlight.left() + 1, highlight.center().y());
  const QColor plain = pixel(bar);
  row.setSelected(true);
  EXPECT_EQ(pixel(bar), Fairglow::color(ColorName::accent));
  // Deselected before the enter event, so that the pixel shows the hover layer alone.
  row.setSelected(false);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&row, &enter);
  const QColor hovered = pixel(bar);
  EXPECT_NE(hovered, plain);
  EXPECT_NE(hovered, Fairglow::color(ColorName::accent));
}

TEST(SidebarRow, IndentMovesTheLeadingItemInsideTheHighlight) {
  Row row({.leading = Row::Icon{}, .label = "Nested", .indent = 16});
  row.resize(240, row.sizeHint().height());
  const Row::Layout l = row.layout();
  EXPECT_EQ(l.highlight.left(), 8);
  // The 28 is the indent of 16 plus an inset of 12. The highlight itself stays at 8, so an
  // indented row keeps its full background.
  EXPECT_EQ(l.leading.left() - l.highlight.left(), 28);
  EXPECT_EQ(l.leading.size(), QSize(16, 16));
}

TEST(SidebarRow, TrailingTextsAndALongLabel) {
  const struct {
    Row::Trailing trailing;
    const char* text;
  } cases[] = {
      {Row::Count{12000}, "12000"}, {Row::Count{-5}, "-5"}, {Row::Count{0}, "0"},
      {Row::Time{"14:07"}, "14:07"}, {Row::SourceTag{"ingest"}, "ingest"},
      {std::monostate{}, ""},
  };
  for (const auto& c : cases) {
    Row row({.leading = Row::Dot{ColorName::accent},
             .label = QString(200, QChar('w')),
             .trailing = c.trailing});
    row.resize(240, row.sizeHint().height());
    const Row::Layout l = row.layout();
    EXPECT_EQ(l.trailingText, c.text);
    EXPECT_TRUE(l.labelText.endsWith(QChar(0x2026))) << "cut with an ellipsis";
    EXPECT_GE(l.trailing.left() - l.label.right(), 8);
    // QRect::right() is the last pixel inside, hence the 1: 240 less the margin of 8, the inset of
    // 12 and 1 is 219. The empty trailing item, with width 0, must end there too.
    EXPECT_EQ(l.trailing.right(), 240 - 8 - 12 - 1);
    EXPECT_EQ(l.trailing.width() > 0, c.text[0] != '\0');
  }
}

TEST(SidebarRow, TrailingEqualityIsByCaseAndCanonicalText) {
  // The same word with one composed character and with an "e" plus a combining accent: the code
  // units differ, but the two must compare equal.
  const Row::Trailing composed = Row::Time{QString::fromUtf8("caf\u00e9")};
  const Row::Trailing decomposed = Row::Time{QString::fromUtf8("cafe\u0301")};
  EXPECT_EQ(composed, decomposed);
  EXPECT_NE(composed, Row::Trailing(Row::SourceTag{QString::fromUtf8("caf\u00e9")}));
  // Both would be drawn as "1", yet a count and a time are different cases.
  EXPECT_NE(Row::Trailing(Row::Count{1}), Row::Trailing(Row::Time{"1"}));
  EXPECT_EQ(Row::Trailing(std::monostate{}), Row::Trailing(std::monostate{}));
  // A count of zero is still shown as "0", so it differs from having no trailing item.
  EXPECT_NE(Row::Trailing(std::monostate{}), Row::Trailing(Row::Count{0}));
}
