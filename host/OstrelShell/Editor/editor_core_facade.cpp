/*
 * Passes each facade operation on to the binding's function of the same name. Text is converted to
 * UTF-8 on the way, while offsets, ranges and results go through unchanged.
 */
#include "OstrelShell/Editor/editor_core_facade.h"

#include <QByteArray>
#include <string_view>

namespace ostrel::shell {

namespace {

// The text's UTF-8 bytes, kept alive for the call.
struct Utf8 {
  explicit Utf8(QStringView text) : bytes(text.toUtf8()) {}
  // The view points into bytes, so it is valid only while this object lives. Passing the size
  // keeps any embedded NUL characters.
  operator std::string_view() const { return {bytes.constData(), size_t(bytes.size())}; }
  QByteArray bytes;
};

}  // namespace

std::vector<editor::Block> LiveEditorCore::segment(QStringView source) const {
  // The Utf8 temporary lives until the end of the full expression, so the bytes outlast the call;
  // a string_view stored from it beforehand would dangle.
  return editor::segment(Utf8(source), editor::SegmentOpts{tabWidth});
}

editor::OffsetMap LiveEditorCore::offsetMap(QStringView blockSource) const {
  return editor::offsetMap(Utf8(blockSource), editor::MapOpts{tabWidth});
}

editor::BlockRender LiveEditorCore::renderModel(QStringView blockSource) const {
  return editor::renderModel(Utf8(blockSource), editor::RenderOpts{tabWidth});
}

std::vector<editor::HighlightSpan> LiveEditorCore::highlightSpans(QStringView source) const {
  // Unlike the block operations above, this one is given no tab width.
  return editor::highlightSpans(Utf8(source));
}

editor::RichProjection LiveEditorCore::richProjection(QStringView blockSource) const {
  return editor::richProjection(Utf8(blockSource), editor::RichOpts{tabWidth, false});
}

// Works on a finished projection, so no text is converted; the caller must pass the one built from
// the source that the offset counts in.
uint32_t LiveEditorCore::sourceToRich(const editor::RichProjection& projection, uint32_t sourceOff) const {
  return editor::sourceToRich(projection, sourceOff);
}

uint32_t LiveEditorCore::richToSource(const editor::RichProjection& projection, uint32_t richOff) const {
  return editor::richToSource(projection, richOff);
}

uint32_t LiveEditorCore::mapToSource(const editor::OffsetMap& map, uint32_t visualOff) const {
  return editor::mapToSource(map, visualOff);
}

uint32_t LiveEditorCore::mapToVisual(const editor::OffsetMap& map, uint32_t sourceOff) const {
  return editor::mapToVisual(map, sourceOff);
}

editor::SelectionContext LiveEditorCore::selectionContext(QStringView source, editor::Range range) const {
  // The range needs no adjustment for UTF-8: it counts scalars, and their number does not depend
  // on the encoding.
  return editor::selectionContext(Utf8(source), range);
}

editor::EditResult LiveEditorCore::toggleInline(QStringView source, editor::Range range,
                                                editor::InlineMark mark) const {
  return editor::toggleInline(Utf8(source), range, mark);
}

editor::EditResult LiveEditorCore::toggleBlock(QStringView source, editor::Range range,
                                               editor::BlockToggle kind) const {
  return editor::toggleBlock(Utf8(source), range, kind);
}

editor::EditResult LiveEditorCore::insertTemplate(QStringView source, editor::Range range,
                                                  editor::InsertTemplate tmpl) const {
  return editor::insertTemplate(Utf8(source), range, tmpl);
}

}  // namespace ostrel::shell
