// Shared by the projection model's tests: the real core behind a facade that counts its calls.
#pragma once

#include <QString>
#include <map>
#include <string>

#include "OstrelShell/Editor/editor_core_facade.h"

namespace ostrel::shell {

// Each override notes its own name and then forwards to a real core, so tests get true results and
// can also assert how often the core was asked.
class CountingCore final : public EditorCoreFacade {
 public:
  // Mutable because the overrides are const yet must count. The map has no lock, so one instance
  // belongs to one thread.
  mutable std::map<std::string, int> calls;
  // Names are the method names as the overrides spell them, such as "segment". find() is used
  // because operator[] would insert and cannot be called on a const map; a name never noted, or a
  // misspelt one, gives 0.
  int count(const std::string& name) const {
    const auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
  }
  // Two calls of segment and one of offsetMap give 3.
  int total() const {
    int sum = 0;
    for (const auto& [name, n] : calls) sum += n;
    return sum;
  }

  // The comma operator runs note() first and returns the value on its right, so a call is counted
  // before the core does its work.
  std::vector<editor::Block> segment(QStringView s) const override { return note("segment"), live.segment(s); }
  editor::OffsetMap offsetMap(QStringView s) const override { return note("offsetMap"), live.offsetMap(s); }
  editor::BlockRender renderModel(QStringView s) const override { return note("renderModel"), live.renderModel(s); }
  std::vector<editor::HighlightSpan> highlightSpans(QStringView s) const override {
    return note("highlightSpans"), live.highlightSpans(s);
  }
  editor::RichProjection richProjection(QStringView s) const override {
    return note("richProjection"), live.richProjection(s);
  }
  uint32_t sourceToRich(const editor::RichProjection& p, uint32_t o) const override {
    return note("sourceToRich"), live.sourceToRich(p, o);
  }
  uint32_t richToSource(const editor::RichProjection& p, uint32_t o) const override {
    return note("richToSource"), live.richToSource(p, o);
  }
  uint32_t mapToSource(const editor::OffsetMap& m, uint32_t o) const override {
    return note("mapToSource"), live.mapToSource(m, o);
  }
  uint32_t mapToVisual(const editor::OffsetMap& m, uint32_t o) const override {
    return note("mapToVisual"), live.mapToVisual(m, o);
  }
  editor::SelectionContext selectionContext(QStringView s, editor::Range r) const override {
    return note("selectionContext"), live.selectionContext(s, r);
  }
  editor::EditResult toggleInline(QStringView s, editor::Range r, editor::InlineMark m) const override {
    return note("toggleInline"), live.toggleInline(s, r, m);
  }
  editor::EditResult toggleBlock(QStringView s, editor::Range r, editor::BlockToggle k) const override {
    return note("toggleBlock"), live.toggleBlock(s, r, k);
  }
  editor::EditResult insertTemplate(QStringView s, editor::Range r, editor::InsertTemplate t) const override {
    return note("insertTemplate"), live.insertTemplate(s, r, t);
  }

 private:
  // operator[] creates a missing entry as 0, so the first call leaves 1.
  void note(const std::string& name) const { ++calls[name]; }
  LiveEditorCore live;
};

}  // namespace ostrel::shell
