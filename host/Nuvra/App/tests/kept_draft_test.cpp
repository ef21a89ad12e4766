// Drafts kept in a real settings file: every text comes back exactly, a change waits for the
// typing to pause but not for ever, and an empty draft is gone at once.
#include "Nuvra/App/kept_draft.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using nuvra::KeptDraft;

namespace {


const QString kKey = QStringLiteral("nuvra.composer.draft");

}  // namespace

TEST(KeptDraft, EveryTextComesBackExactlyFromTheSettingsFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("nuvra.conf");
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"lines", "first line\n\nthird line\n"},
      {"spaces at both ends", "  indented and trailing  "},
      {"separators", "a, b; c = d # e [f] \"g\" \\h"},
      {"beyond ASCII", QString::fromUtf8("Café 🌿 日記 \u00a0\t")},
      {"a number", "42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ostrel::platform::SettingsDefaults defaults(path);
      KeptDraft draft(defaults, kKey);
      draft.keep(c.text);
    }
    ostrel::platform::SettingsDefaults reopened(path);
    EXPECT_EQ(KeptDraft(reopened, kKey).text(), c.text);
  }
}

TEST(KeptDraft, AChangeWaitsForTheTypingToSettleAndAnEmptyDraftGoesAtOnce) {
  ostrel::platform::MemoryDefaults defaults;
  KeptDraft draft(defaults, kKey);
  EXPECT_EQ(draft.text(), "");
  draft.keep("w");
  draft.keep("wo");
  EXPECT_FALSE(defaults.value(kKey).isValid());
  EXPECT_TRUE(QTest::qWaitFor([&] { return draft.text() == "wo"; }, 5'000));
  draft.keep("word");
  draft.keep("");  // saved as an entry before the typing settled
  EXPECT_FALSE(defaults.value(kKey).isValid());
  QTest::qWait(KeptDraft::kSettleMs * 2);
  EXPECT_FALSE(defaults.value(kKey).isValid());
}

TEST(KeptDraft, TypingWithoutAPauseIsWrittenEveryFewSeconds) {
  ostrel::platform::MemoryDefaults defaults;
  KeptDraft draft(defaults, kKey);
  QString typed;
  QElapsedTimer typing;
  typing.start();
  while (!defaults.value(kKey).isValid() && typing.elapsed() < 3 * KeptDraft::kLongestWaitMs) {
    draft.keep(typed += 'w');
    QTest::qWait(KeptDraft::kSettleMs / 5);
  }
  EXPECT_TRUE(defaults.value(kKey).isValid()) << "nothing written after " << typing.elapsed() << " ms of typing";
}
