/*
 * Checks how the rendered text of a block and its offsets correspond to the markdown, and which
 * blocks count as a single image. Some tests send markdown through the real core, while others
 * build the core's runs by hand to fix an exact shape before RichProjection::build turns them into
 * text and runs. Core source ranges are written as start and end, but the expected Utf16Range
 * values are location and length.
 */
#include "OstrelShell/Editor/rich_projection.h"

#include <gtest/gtest.h>

#include "OstrelShell/Editor/editor_core_facade.h"
#include "OstrelShell/Editor/image_ref.h"

namespace ostrel::shell {
namespace {

RichProjection project(const QString& source) {
  return RichProjection::build(LiveEditorCore().richProjection(source), source);
}

// The six source units "- [ ] " are shown as the two units "☐ ", which form one run.
TEST(RichProjection, TaskItemsShowABoxStandingForTheMarkerAndBracket) {
  const RichProjection open = project(u"- [ ] buy milk"_qs);
  EXPECT_EQ(open.text, u"☐ buy milk"_qs);
  ASSERT_FALSE(open.runs.empty());
  EXPECT_EQ(open.runs[0].style, RichRunStyle::taskCheckbox(false));
  EXPECT_EQ(open.runs[0].sourceRange, (Utf16Range{0, 6}));
  EXPECT_EQ(open.runs[0].richRange, (Utf16Range{0, 2}));
  EXPECT_EQ(open.sourceOffset(0), 0);
  // Only the front of the box maps to 0. Between the box and its space the caret already belongs
  // after the whole marker, at 6.
  EXPECT_EQ(open.sourceOffset(1), 6);
  EXPECT_EQ(open.sourceOffset(2), 6);
  EXPECT_EQ(project(u"- [x] done"_qs).text, u"☑ done"_qs);
}

TEST(RichProjection, PositionsPastTheEndMapToTheEnds) {
  const QString source = u"Some **bold** text"_qs;
  const RichProjection p = project(source);
  EXPECT_EQ(p.text, u"Some bold text"_qs);
  EXPECT_EQ(p.sourceLength, source.size());
  // The source has 18 units and the text 14, so rich position 19 below is held to 18.
  EXPECT_EQ(p.sourceOffset(p.richLength), p.sourceLength);
  EXPECT_EQ(p.sourceOffset(p.richLength + 5), p.sourceLength);
  EXPECT_EQ(p.richOffset(p.sourceLength), p.richLength);
  // Just after "bold": the end of a range stops before the closing stars, a caret lands after them.
  EXPECT_EQ(p.sourceUpperBound(9), 11);
  EXPECT_EQ(p.sourceOffset(9), 13);
  // Inside the concealed opening stars: where they were hidden.
  EXPECT_EQ(p.richOffset(6), 5);
}

TEST(RichProjection, RunsInsideTheConsumedBoxAreClippedOrDropped) {
  editor::RichProjection core;
  // The box takes source 0 to 6. The concealed run at 2 to 5 lies wholly inside and is dropped;
  // the copied run at 4 to 9 loses its first two units and keeps 6 to 9, which is "abc".
  core.runs = {{{0, 2}, {0, 2}, editor::RichRunKind::substituted, editor::RichClass::taskMarker, std::string("• "), {}},
               {{2, 5}, {2, 2}, editor::RichRunKind::concealed, editor::RichClass::plain, {}, {}},
               {{4, 9}, {2, 3}, editor::RichRunKind::copied, editor::RichClass::plain, {}, {}}};
  const RichProjection p = RichProjection::build(core, u"- [ ] abc"_qs);
  EXPECT_EQ(p.text, u"☐ abc"_qs);
  ASSERT_EQ(p.runs.size(), 2u);
  EXPECT_EQ(p.runs[1].sourceRange, (Utf16Range{6, 3}));
}

TEST(RichProjection, AMarkerTheTaskParserRefusesKeepsItsCoreRendering) {
  editor::RichProjection core;
  // The core calls this a task marker, but the source has no bracket, so its bullet stays and no
  // box is made. No run covers "plain", hence the short text.
  core.runs = {{{0, 2}, {0, 2}, editor::RichRunKind::substituted, editor::RichClass::taskMarker, std::string("• "), {}}};
  const RichProjection p = RichProjection::build(core, u"- plain"_qs);
  EXPECT_EQ(p.text, u"• "_qs);
  EXPECT_EQ(p.runs[0].style, RichRunStyle::of(RichRunStyle::Kind::taskMarker));
}

TEST(ImageRef, OnlyABlockThatIsOneImage) {
  struct Case {
    const char* name;
    QString source;
    std::optional<ImageRef> expected;
  };
  // An unbracketed link destination cannot contain a space, so the last case is not an image at
  // all.
  const Case cases[] = {
      {"plain", u"![cat](cat.png)"_qs, ImageRef{u"cat"_qs, u"cat.png"_qs}},
      {"title dropped, spaces", u"  ![](a/b.png \"A title\")\n"_qs, ImageRef{{}, u"a/b.png"_qs}},
      {"text after", u"![cat](cat.png) and more"_qs, std::nullopt},
      {"two lines", u"![cat](cat.png)\n![dog](dog.png)"_qs, std::nullopt},
      {"a link", u"[cat](cat.png)"_qs, std::nullopt},
      {"empty source", u"![cat]()"_qs, std::nullopt},
      {"space in source", u"![cat](a b.png)"_qs, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImageRef::standalone(c.source), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::shell
