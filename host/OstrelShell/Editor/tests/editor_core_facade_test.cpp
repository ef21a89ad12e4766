/*
 * Checks that the live core passes a QString on as UTF-8 with fixed options, by comparing its
 * results with direct calls to the editor functions.
 */
#include "OstrelShell/Editor/editor_core_facade.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace ostrel::shell {
namespace {

TEST(LiveEditorCore, ForwardsWithTabWidthFourAndTaskCaptureOff) {
  const LiveEditorCore core;
  const QString source = u"- [ ] call !tomorrow ~30m"_qs;
  // The string_view does not own its bytes, so this array has to stay alive as long as the view is
  // used.
  const QByteArray utf8 = source.toUtf8();
  const std::string_view bytes(utf8.constData(), size_t(utf8.size()));
  EXPECT_EQ(core.richProjection(source), editor::richProjection(bytes, {4, false}));
  // Leading tabs make the tab width matter to the result.
  const QString tabbed = u"\tcode\n\n\tmore"_qs;
  const QByteArray tabs = tabbed.toUtf8();
  const std::string_view tabBytes(tabs.constData(), size_t(tabs.size()));
  EXPECT_EQ(core.segment(tabbed), editor::segment(tabBytes, {4}));
  EXPECT_EQ(core.offsetMap(tabbed), editor::offsetMap(tabBytes, {4}));
  EXPECT_EQ(core.renderModel(tabbed), editor::renderModel(tabBytes, {4}));
}

TEST(LiveEditorCore, AnEmptySourceGivesWhatTheCoreGives) {
  const LiveEditorCore core;
  EXPECT_TRUE(core.segment(QString()).empty());
  EXPECT_EQ(core.highlightSpans(QString()), editor::highlightSpans({}));
  EXPECT_EQ(core.selectionContext(QString(), {0, 0}), editor::selectionContext({}, {0, 0}));
}

}  // namespace
}  // namespace ostrel::shell
