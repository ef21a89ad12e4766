// The quick-entry target over a registry in a temporary "workspaces.json": where it starts,
// retargeting and what it remembers, and the chip's list of workspaces.
#include "OstrelShell/Workspace/quick_entry_target.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "printers.h"

namespace ostrel::workspace {
namespace {

class QuickEntryTargetTest : public testing::Test {
 protected:
  // The checks are in SetUp because ASSERT_TRUE returns from the function it is in, which a
  // constructor does not allow. The names become the ids "work" and "travel".
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    registry_ = WorkspaceRegistry::makeDefault(dir_.path());
    for (const char* name : {"Work", "Travel"}) ASSERT_TRUE(registry_->add(name).ok());
  }

  // Without an argument the target gets an empty function, which differs from one that returns
  // nothing, though both lead to the stored id.
  std::unique_ptr<QuickEntryTarget> target(QuickEntryTarget::FrontmostWorkspaceID frontmost = {}) {
    return std::make_unique<QuickEntryTarget>(registry_, &defaults_, std::move(frontmost));
  }

  QTemporaryDir dir_;
  std::shared_ptr<WorkspaceRegistry> registry_;
  // Declared after dir_, because its file lies in that folder.
  QSettings defaults_{dir_.filePath("defaults.ini"), QSettings::IniFormat};
};

// A frontmost id that the registry lacks does not fall back to the stored one: with "gone" in
// front and "work" stored the target is "default". The stored id counts when the host reports no
// window.
TEST_F(QuickEntryTargetTest, StartsOnTheFrontmostElseTheStoredElseTheBuiltInWorkspace) {
  const struct {
    const char* name;
    std::optional<QString> frontmost;  // none: the host cannot tell
    std::optional<QString> stored;
    QString expected;
  } cases[] = {
      {"frontmost wins over the stored id", "travel", "work", "travel"},
      {"no frontmost window: the stored id", std::nullopt, "work", "work"},
      {"a stored id whose workspace was removed", std::nullopt, "gone", "default"},
      {"a frontmost id the registry lacks", "gone", "work", "default"},
      {"nothing known", std::nullopt, std::nullopt, "default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one settings file. Without this the last row would find the "work" stored by
    // the row before it.
    defaults_.remove(captureTargetKey);
    if (c.stored) defaults_.setValue(captureTargetKey, *c.stored);
    auto t = c.frontmost ? target([id = *c.frontmost] { return std::optional(id); })
                         : target([] { return std::optional<QString>(); });
    EXPECT_EQ(t->target().id, c.expected);
    EXPECT_EQ(defaults_.value(captureTargetKey).toString(), c.stored.value_or(QString()));  // nothing written
  }
}

TEST_F(QuickEntryTargetTest, RetargetingRemembersOnlyWorkspacesTheRegistryHolds) {
  auto t = target();
  int changes = 0;
  QObject::connect(t.get(), &QuickEntryTarget::targetChanged, [&] { ++changes; });
  // An unknown id is ignored as a whole: target, stored id and signal count stay as they were.
  t->retarget("nowhere");
  EXPECT_EQ(t->target().id, "default");
  EXPECT_FALSE(defaults_.contains(captureTargetKey));
  EXPECT_EQ(changes, 0);

  t->retarget("work");
  EXPECT_EQ(t->target().name, "Work");
  EXPECT_EQ(changes, 1);
  t->retarget("nowhere");
  EXPECT_EQ(t->target().id, "work");
  // The new target reads the id that retarget stored, so the refused "nowhere" has not overwritten
  // it.
  EXPECT_EQ(target()->target().id, "work");  // a later panel over the same defaults
}

TEST_F(QuickEntryTargetTest, TheListMarksTheTargetAndNumbersTheFirstNine) {
  // Default, Work and Travel with eight more make eleven choices, two more than there are
  // shortcuts.
  for (int i = 3; i <= 10; ++i) ASSERT_TRUE(registry_->add(QStringLiteral("Space %1").arg(i)).ok());
  auto t = target();
  t->retarget("work");
  int picks = 0;
  QuickEntryRetargetList list(*t, [&] { ++picks; });
  const QList<WorkspaceInfo> choices = t->choices();
  ASSERT_EQ(list.rows().size(), choices.size());
  ASSERT_EQ(choices.size(), 11);
  for (qsizetype n = 0; n < choices.size(); ++n) {
    SCOPED_TRACE(choices[n].id.toStdString());
    // The target's row shows the check mark in place of its shortcut, but its position still
    // counts: were it at index 1, index 2 would still read Ctrl+3.
    const QString expected = choices[n].id == "work" ? QStringLiteral("✓")
                             : n < 9                 ? QStringLiteral("Ctrl+%1").arg(n + 1)
                                                     : QString();
    EXPECT_EQ(QuickEntryRetargetList::hintOf(list.rows()[n]), expected);
  }
  // The last row has no shortcut, yet a click on it works like the others, and the callback runs
  // once for the pick.
  list.rows()[10]->click();
  EXPECT_EQ(t->target().id, choices[10].id);
  EXPECT_EQ(picks, 1);
}

TEST_F(QuickEntryTargetTest, TheChipNamesTheTargetAndAPickClosesItsList) {
  auto t = target();
  QuickEntryTargetChip chip(*t);
  chip.show();
  EXPECT_EQ(chip.accessibleName(), "Capture target: Default");
  chip.click();
  ASSERT_TRUE(chip.showingPicker());
  QPushButton* travel = nullptr;
  // Rows are found by their accessible name, so the test does not depend on their order.
  for (QPushButton* row : chip.picker()->rows()) {
    if (row->accessibleName() == "Travel") travel = row;
  }
  ASSERT_NE(travel, nullptr);
  // The row belongs to the list that this click closes, so the pointer is not used again
  // afterwards.
  travel->click();
  EXPECT_FALSE(chip.showingPicker());
  EXPECT_EQ(chip.accessibleName(), "Capture target: Travel");
}

}  // namespace
}  // namespace ostrel::workspace
