/*
 * Checks the cache that keeps one rendered block per source text, and the rendering it stores. The
 * cache tests count calls on a CountingCore to tell a hit from a new render, while the
 * RenderedBlock tests run the live core and look at the parts a block gets for its kind. The last
 * test holds the host's own offset mapping against the core's.
 */
#include "OstrelShell/Editor/block_render_cache.h"

#include <gtest/gtest.h>

#include "OstrelShell/Editor/tests/projection_test_support.h"

namespace ostrel::shell {
namespace {

TEST(BlockRenderCache, AHitCallsNoCoreAndRefreshesRecency) {
  CountingCore core;
  BlockRenderCache cache(2);
  const auto a = cache.rendered(u"A"_qs, core);
  cache.rendered(u"B"_qs, core);
  const int before = core.total();
  EXPECT_EQ(cache.rendered(u"A"_qs, core), a);
  EXPECT_EQ(core.total(), before);
  cache.rendered(u"C"_qs, core);  // evicts B, the least recently used
  EXPECT_EQ(cache.count(), 2);
  cache.rendered(u"A"_qs, core);
  // Rendering C cost four core calls and the hit on A none. B was dropped when C came in, so
  // asking for it again costs four more.
  EXPECT_EQ(core.total(), before + 4);
  cache.rendered(u"B"_qs, core);
  EXPECT_EQ(core.total(), before + 8);
}

TEST(BlockRenderCache, SameTextSharesOneEntryAndEmptyTextIsAKey) {
  CountingCore core;
  BlockRenderCache cache;
  EXPECT_EQ(cache.rendered(u"x"_qs, core), cache.rendered(u"x"_qs, core));
  cache.rendered(QString(), core);
  EXPECT_EQ(cache.count(), 2);
  // One offset map per entry: the second "x" is a hit, and the empty text is rendered once like
  // any other.
  EXPECT_EQ(core.count("offsetMap"), 2);
}

TEST(BlockRenderCache, AManyBlockDocumentGetsRoomForEveryBlock) {
  BlockRenderCache cache;
  cache.reserveForBlocks(100);
  EXPECT_EQ(cache.capacity(), 512);
  // At 1000 blocks the capacity is two entries per block; at 100 that would give 200, and it stays
  // at 512.
  cache.reserveForBlocks(1000);
  EXPECT_EQ(cache.capacity(), 2000);
}

TEST(BlockRenderCache, PrefetchGivesWhatRenderingOneByOneGives) {
  LiveEditorCore core;
  std::vector<QString> texts;
  // The number makes the 300 texts distinct, so each needs its own entry.
  for (int i = 0; i < 300; ++i) texts.push_back(QStringLiteral("Line **%1** of `code`").arg(i));
  BlockRenderCache threaded;
  threaded.prefetch(texts, core);
  EXPECT_EQ(threaded.count(), 300);
  BlockRenderCache serial;
  for (const QString& text : {texts[0], texts[299]}) {
    const auto a = threaded.rendered(text, core);
    const auto b = serial.rendered(text, core);
    EXPECT_EQ(a->visualText, b->visualText);
    EXPECT_EQ(a->rich, b->rich);
    EXPECT_EQ(a->visualSpans, b->visualSpans);
  }
}

TEST(RenderedBlock, KindSpecificParts) {
  LiveEditorCore core;
  struct Case {
    const char* name;
    QString source;
    bool image;
    bool tokens;
  };
  // An image counts only when it is the paragraph's content, not inside a heading, and the same
  // JavaScript line gets tokens in a fence but none as a paragraph.
  const Case cases[] = {
      {"image paragraph", u"![a](b.png)"_qs, true, false},
      {"heading", u"# ![a](b.png)"_qs, false, false},
      {"code", u"```js\nlet x = 1;\n```"_qs, false, true},
      {"paragraph", u"let x = 1;"_qs, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderedBlock r = RenderedBlock::render(c.source, core);
    EXPECT_EQ(r.image.has_value(), c.image);
    EXPECT_EQ(!r.codeTokens.empty(), c.tokens);
  }
}

TEST(RenderedBlock, SpansOfHiddenMarkupHaveNoVisualSpan) {
  // The core is a temporary that is gone after this line, so the result must not depend on it.
  const RenderedBlock r = RenderedBlock::render(u"## Title"_qs, LiveEditorCore());
  EXPECT_EQ(r.visualText, u"Title"_qs);
  for (const auto& v : r.visualSpans) EXPECT_NE(v.span.kind, editor::HighlightClass::headingMarker);
  const auto title = std::find_if(r.visualSpans.begin(), r.visualSpans.end(), [](const VisualSpan& v) {
    return v.span.kind == editor::HighlightClass::headingText;
  });
  ASSERT_NE(title, r.visualSpans.end());
  EXPECT_EQ(r.visualText.sliced(title->range.location, title->range.length), u"Title"_qs);
}

TEST(RenderedBlock, HostMappingAgreesWithTheCore) {
  LiveEditorCore core;
  for (const QString& text : {u"**a** _b_ `c` [d](e)"_qs, u"# H ~~s~~"_qs, u"> quote *x*"_qs}) {
    SCOPED_TRACE(text.toStdString());
    const auto map = core.offsetMap(text);
    // Runs one past the source length, so an offset out of range is compared as well.
    for (uint32_t o = 0; o <= map.sourceLen + 1; ++o) EXPECT_EQ(mapSourceToVisual(map, o), core.mapToVisual(map, o));
  }
}

}  // namespace
}  // namespace ostrel::shell
