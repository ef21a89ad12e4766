/*
 * Checks the sidebar search field with chips enabled: a typed tag token asks a source for names,
 * the answers fill a suggestion list, and accepted or caller-given tokens become chips beside the
 * remaining free text. FakeTagSource can answer at once, fail, or hold its answers back, and
 * ChipField shows a field wired to it and feeds it key events. The tests then compare the chip
 * state, the text, the suggestions and the prefixes asked.
 */
#include "OstrelShell/Chrome/sidebar_search_chips.h"
#include "OstrelShell/Chrome/sidebar_search_field.h"
#include "OstrelShell/Chrome/keycap.h"
#include "OstrelShell/Search/chip_bar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace ostrel::shell;
namespace core = ostrel::binding::search;

namespace {

// Answers from a table at once, or holds the answer until told; records every prefix asked.
struct FakeTagSource {
  // Filled before the outcome is chosen, so held and failed lookups are recorded too.
  std::vector<std::string> asked;
  std::map<std::string, std::vector<std::string>> answers{{"wo", {"work", "world"}}, {"", {"home", "work"}}};
  // Checked before failure, so with both set the answer is held and no error is given.
  bool hold = false;
  // In the order asked; a test calls the stored callback itself to deliver an answer late.
  std::vector<std::pair<std::string, SidebarSearchChips::Answer>> held;
  QString failure;  // not empty: every lookup fails so

  SidebarSearchChips chips() {
    // The lambda captures this, so the source must stay at its address for as long as the chips
    // may ask.
    return SidebarSearchChips::standard("log", [this](const std::string& prefix, const std::string& scope,
                                                      SidebarSearchChips::Answer answer) {
      EXPECT_EQ(scope, "log");
      asked.push_back(prefix);
      if (hold) {
        held.emplace_back(prefix, std::move(answer));
      } else if (!failure.isEmpty()) {
        answer(ostrel::err(failure));
      } else {
        // A prefix without an entry, such as "w", answers with an empty list, because operator[]
        // inserts an empty vector for it.
        answer(answers[prefix]);
      }
    });
  }
};

struct ChipField {
  // Declared before field, so it is built first and destroyed last; the field's lookup points into
  // it.
  FakeTagSource tags;
  SidebarSearchField field{QStringLiteral("Search"), QStringLiteral("Ctrl+K")};
  QSignalSpy written{&field, &SidebarSearchField::textChanged};

  ChipField() {
    field.enableChips(tags.chips());
    field.resize(320, 400);
    field.show();
    // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&field));
    // Suggestions show only while the field has focus, so the window is activated and the field
    // focused before any test types.
    field.activateWindow();
    field.focusField();
  }
  // Key by key, with the text of each key, so that non-ASCII characters are typed too.
  void type(const QString& text) {
    for (const QChar c : text) {
      // QLineEdit inserts the text the event carries, so the key code can stay unknown.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field.lineEdit(), &press);
    }
  }
  std::vector<QString> suggestionTexts() const {
    std::vector<QString> texts;
    SuggestionList* list = field.suggestionList();
    // Visibility is read from the list's parent, and a list that is not shown counts as empty
    // whatever rows it still holds.
    if (!list->parentWidget()->isVisible()) return texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->rowAt(i)->mainText());
    return texts;
  }
};

SearchChip tag(const std::string& value, bool negated = false) { return {"tag", value, negated}; }

}  // namespace

TEST(SidebarSearchChips, BaseFacetsInOrderWithTagValues) {
  const std::vector<SearchFacet> facets = SidebarSearchChips::baseFacets({"work", "home"});
  // Fatal, because the lines below index up to facets[4].
  ASSERT_EQ(facets.size(), 5u);
  const char* keys[] = {"tag", "has", "after", "before", "on"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(facets[i].key, keys[i]);
  EXPECT_EQ(facets[0].sigil, "#");
  EXPECT_EQ(facets[0].negatable, true);
  ASSERT_TRUE(facets[0].values);
  EXPECT_EQ(facets[0].values->at(1).value, "home");
  EXPECT_EQ(facets[1].values->at(0).value, "title");
  EXPECT_EQ(facets[2].hint, "YYYY-MM-DD");
  EXPECT_EQ(facets[4].label, "On");
  // Here negatable is left unset, which is not the same as being set to false.
  EXPECT_FALSE(facets[2].negatable.has_value());
}

TEST(SidebarSearchChipField, TagTokensAskTheTagSource) {
  const struct {
    const char* typed;
    // A bare "#" asks for the empty prefix and each further character asks again, so "#wo" gives
    // "", "w" and "wo". A leading minus, plain or U+2212, asks nothing and does not become part of
    // the prefix.
    std::vector<std::string> asked;
  } cases[] = {{"#wo", {"", "w", "wo"}}, {"-#wo", {"", "w", "wo"}}, {"\u2212#wo", {"", "w", "wo"}},
               {"#", {""}},               {"wo", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ChipField f;
    f.type(QString::fromUtf8(c.typed));
    std::vector<std::string> asked = f.tags.asked;
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(SidebarSearchChipField, TypedTagGivesItselfThenTheAnsweredNames) {
  ChipField f;
  f.type("#wo");
  // The typed text comes first although "wo" is not among the names; the other two are the table's
  // answer for "wo".
  EXPECT_EQ(f.suggestionTexts(), (std::vector<QString>{"#wo", "#work", "#world"}));
  EXPECT_LE(f.field.suggestionList()->height(), 200);

  f.field.lineEdit()->clearFocus();
  QApplication::processEvents();
  EXPECT_TRUE(f.suggestionTexts().empty());  // only while the field has focus
  f.field.focusField();
  QApplication::processEvents();
  EXPECT_EQ(f.suggestionTexts(), (std::vector<QString>{"#wo", "#work", "#world"}));  // and back with it
}

TEST(SidebarSearchChipField, ATagAppliedWithTheSameNegationIsNotOfferedAgain) {
  // In the first case the plain tag is already a chip, so "#work" is left out. In the second the
  // chip is negated and the token typed is not, so "#work" stays on offer.
  const struct {
    const char* callerText;
    std::vector<QString> offered;
  } cases[] = {{"#work", {"#wo", "#world"}}, {"-#work", {"#wo", "#work", "#world"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callerText);
    ChipField f;
    f.field.setText(c.callerText);
    ASSERT_EQ(f.field.chipBar()->count(), 1);
    f.type("#wo");
    EXPECT_EQ(f.suggestionTexts(), c.offered);
  }
}

TEST(SidebarSearchChipField, ATokenWithoutHashEmptiesTheTagList) {
  ChipField f;
  f.type("#wo");
  EXPECT_EQ(f.field.chipState().facets, SidebarSearchChips::baseFacets({"work", "world"}));
  // With everything selected the next key replaces the text, so the token becomes "w" and then
  // "wo", both without a hash.
  f.field.lineEdit()->selectAll();
  f.type("wo");
  EXPECT_EQ(f.tags.asked, (std::vector<std::string>{"", "w", "wo"}));  // nothing asked for "wo"
  EXPECT_EQ(f.field.chipState().facets, SidebarSearchChips::baseFacets({}));
}

TEST(SidebarSearchChipField, AcceptingAValueMakesAChipAndKeepsTheFocus) {
  ChipField f;
  f.type("meeting #wo");
  SuggestionList* list = f.field.suggestionList();
  ASSERT_GE(list->count(), 2);
  // Row 0 is the typed "#wo" and row 1 is "#work". The point lies 5 pixels from the right edge, so
  // the row has to react beyond its text.
  QTest::mouseClick(list->rowAt(1), Qt::LeftButton, {}, QPoint(list->rowAt(1)->width() - 5, 5));
  QApplication::processEvents();
  EXPECT_EQ(f.field.chipState().chips, std::vector<SearchChip>{tag("work")});
  EXPECT_EQ(f.field.lineEdit()->text(), "meeting ");
  // text() is the whole query with the chips composed in, whereas the line edit holds only the
  // free part.
  EXPECT_EQ(f.field.text(), QString::fromStdString(f.field.chipState().composedQuery()));
  EXPECT_TRUE(f.field.lineEdit()->hasFocus());
  EXPECT_EQ(f.field.chipState().facets, SidebarSearchChips::baseFacets({}));  // the tag list is emptied
  EXPECT_TRUE(f.field.chipBar()->parentWidget()->isVisible());
}

TEST(SidebarSearchChipField, TrailingSpaceIsNotWrittenAndTheEchoKeepsTheField) {
  ChipField f;
  f.type("meeting ");
  EXPECT_EQ(f.field.text(), "meeting");
  // This equals what text() already gives, so the line edit must be left as it is; rewriting it
  // would swallow the space before the user types the next word.
  f.field.setText("meeting");  // the caller's echo
  EXPECT_EQ(f.field.lineEdit()->text(), "meeting ");
}

TEST(SidebarSearchChipField, CallerTextSplitsIntoChips) {
  ChipField f;
  f.type("has:title walk");
  QTest::keyClick(f.field.lineEdit(), Qt::Key_Return);
  ASSERT_EQ(f.field.chipBar()->count(), 1);  // has:title
  // Caller text replaces the chips and the free text alike: has:title and "walk" both go, and the
  // one chip left is the tag.
  f.field.setText("#work");
  EXPECT_EQ(f.field.chipState().chips, std::vector<SearchChip>{tag("work")});
  EXPECT_EQ(f.field.lineEdit()->text(), "");
  EXPECT_EQ(f.field.chipBar()->count(), 1);
}

TEST(SidebarSearchChipField, ReturnCrystallizesOperatorTokens) {
  ChipField f;
  QSignalSpy committed(&f.field, &SidebarSearchField::committed);
  f.type("has:title meeting");
  QTest::keyClick(f.field.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(f.field.chipState().chips, (std::vector<SearchChip>{{"has", "title", false}}));
  // Trimmed because the space that followed the token may stay behind.
  EXPECT_EQ(f.field.lineEdit()->text().trimmed(), "meeting");
  EXPECT_EQ(committed.count(), 1);
}

TEST(SidebarSearchChipField, OnlyTagChipsCycle) {
  ChipField f;
  f.field.setText("#work has:title after:2024-05-01");
  ASSERT_EQ(f.field.chipBar()->count(), 3);
  // These are has:title and after:2024-05-01; a click on either must leave all three chips in
  // place.
  for (int index : {1, 2}) {
    QTest::mouseClick(f.field.chipBar()->chipAt(index)->toggleButton(), Qt::LeftButton);
    EXPECT_EQ(f.field.chipState().chips.size(), 3u);
  }
  // The first click negates the tag and the second removes it, so three chips become two. The chip
  // is fetched anew for each click, as the bar may have rebuilt it.
  QTest::mouseClick(f.field.chipBar()->chipAt(0)->toggleButton(), Qt::LeftButton);
  EXPECT_EQ(f.field.chipState().chips[0], tag("work", true));
  QTest::mouseClick(f.field.chipBar()->chipAt(0)->toggleButton(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(f.field.chipState().chips.size(), 2u);
  EXPECT_EQ(f.field.chipBar()->count(), 2);
}

TEST(SidebarSearchChipField, AtMostSixSuggestions) {
  ChipField f;
  // The empty prefix now answers with twelve names, home, work and t0 to t9, well over the six
  // that may be shown.
  for (int i = 0; i < 10; ++i) f.tags.answers[""].push_back("t" + std::to_string(i));
  f.type("#");
  EXPECT_EQ(f.suggestionTexts().size(), 6u);
  EXPECT_LE(f.field.suggestionList()->height(), 200);
}

TEST(SidebarSearchChipField, LateTagNamesApplyOnlyToTheirPrefix) {
  ChipField f;
  f.tags.hold = true;
  f.type("#wo");
  f.type(" x");
  ASSERT_FALSE(f.tags.held.empty());
  f.tags.held.back().second(std::vector<std::string>{"work"});  // "wo" was asked, but the token is now "x"
  EXPECT_EQ(f.field.chipState().facets, SidebarSearchChips::baseFacets({}));
}

TEST(SidebarSearchChipField, AFailedTagLookupSaysWhyUntilNamesCome) {
  ChipField f;
  f.tags.failure = QStringLiteral("the search index is locked");
  f.type("#wo");
  EXPECT_EQ(f.field.chipState().facets, SidebarSearchChips::baseFacets({}));
  EXPECT_TRUE(f.field.tagNote()->isVisible());
  EXPECT_EQ(f.field.tagNote()->text(), "Tag names could not be listed: the search index is locked");
  // The next lookup, for "wor", succeeds with an empty list, and even that takes the note away.
  f.tags.failure.clear();
  f.type("r");
  EXPECT_FALSE(f.field.tagNote()->isVisible());
}

TEST(SidebarSearchChipField, ClearButtonOrKeycapByEmptiness) {
  ChipField f;
  // With chips enabled, typed white space counts as empty, so the key cap stays.
  f.type(" \t ");
  // Direct children only, so that a button nested deeper in the field is not picked up instead.
  auto* clear = f.field.findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(clear, nullptr);
  auto* keycap = f.field.findChild<Keycap*>();
  ASSERT_NE(keycap, nullptr);
  EXPECT_FALSE(clear->isVisible());
  EXPECT_TRUE(keycap->isVisible());
  f.field.setText("#work");
  EXPECT_TRUE(clear->isVisible());
  EXPECT_FALSE(keycap->isVisible());
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_TRUE(f.field.chipState().chips.empty());
  EXPECT_EQ(f.field.text(), "");
}
