/*
 * Checks that a preference change is signalled only when the value held by a key really changes,
 * using an in-memory store, and that the build information holds non-empty texts under its fixed
 * keys.
 */
#include "platform/preferences.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/build_info.h"
#include "platform/tests/qt_app.h"

namespace ostrel::platform {
namespace {

TEST(Preferences, AnnouncesOnlyChangesOfWhatAKeyHolds) {
  MemoryDefaults defaults;
  Preferences preferences(defaults);
  QSignalSpy changed(&preferences, &Preferences::changed);
  preferences.setValue("nuvra.editorMode", "source");
  preferences.setValue("nuvra.editorMode", "source");  // the same value again
  preferences.remove("other.key");                     // held nothing
  preferences.remove("nuvra.editorMode");
  // Four calls but two signals: the first write and the last removal change what the key holds,
  // while the repeated write and the removal of an absent key stay silent.
  ASSERT_EQ(changed.size(), 2);
  EXPECT_EQ(changed[0][0].toString(), "nuvra.editorMode");
  EXPECT_EQ(changed[1][0].toString(), "nuvra.editorMode");
  EXPECT_FALSE(defaults.value("nuvra.editorMode").isValid());
}

TEST(BuildInfo, HoldsTheChannelDateAndVersionAsTexts) {
  const QVariantMap& info = buildInfo();
  for (const char* key : {"BrackwheelChannel", "BrackwheelBuildDate", "CFBundleShortVersionString"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(info.contains(key));
    // toString() would also turn a number into text, so the stored type is checked separately.
    EXPECT_EQ(info.value(key).metaType().id(), QMetaType::QString);
    EXPECT_FALSE(info.value(key).toString().isEmpty());
  }
  // A build number, when there is one, is never an empty text.
  if (info.contains("CFBundleVersion")) {
    EXPECT_FALSE(info.value("CFBundleVersion").toString().isEmpty());
  }
}

}  // namespace
}  // namespace ostrel::platform
