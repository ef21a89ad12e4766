#include "editor/offset_map.h"

#include <algorithm>

#include "editor/blocks.h"
#include "editor/emphasis.h"

namespace ostrel::editor {

namespace {

class Builder {
 public:
  explicit Builder(ScalarView text) : c_(text) {}

  void visible(size_t a, size_t b) {
    if (a >= b) return;
    segments_.push_back({{u32(a), u32(b)}, {u32(visual_len_), u32(visual_len_ + b - a)}, true});
    visual_len_ += b - a;
  }
  void collapsed(size_t a, size_t b) {
    if (a >= b) return;
    segments_.push_back({{u32(a), u32(b)}, {u32(visual_len_), u32(visual_len_)}, false});
  }

  void set_delims(size_t start, size_t end) {
    pairs_ = delim_pairs(c_.substr(start, end - start));
    const uint32_t at = u32(start);
    for (DelimiterPair& p : pairs_) {
      p.open_from += at;
      p.open_to += at;
      p.close_from += at;
      p.close_to += at;
    }
    // A pair adds at most four segments: a line of many pairs gets room for
    // them all at once, where a list grown by doubling would hold up to three
    // times their room. Short lines let the list grow as it will.
    const size_t room = segments_.capacity();
    if (!pairs_.empty() && 4 * pairs_.size() >= room && segments_.size() + 4 * pairs_.size() + 3 > room) {
      segments_.reserve(std::max(segments_.size() + 4 * pairs_.size() + 3, 2 * room));
    }
    line_end_ = end;
    close_bracket_ = Finder();
    close_paren_ = Finder();
  }

  // Emits the segments of [start, end). The walk only moves forward, nested
  // pieces (emphasis content, link text) on an explicit stack.
  void scan(size_t start, size_t end) {
    struct Frame {  // 32-bit: a line of nested pairs holds a frame per pair
      uint32_t i, end, first;
      uint32_t tail_from, tail_to;  // hidden after the piece, where the parent resumes
    };
    std::vector<Frame> stack{{u32(start), u32(end), u32(start), 0, 0}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      const size_t i = f.i;
      if (i >= f.end) {
        visible(f.first, f.end);
        const Frame done = f;
        stack.pop_back();
        if (!stack.empty()) {
          collapsed(done.tail_from, done.tail_to);
          stack.back().i = stack.back().first = done.tail_to;
        }
        continue;
      }
      if (const DelimiterPair* p = pair_at(i); p && p->close_to <= f.end) {
        visible(f.first, i);
        collapsed(i, p->open_to);
        stack.push_back({p->open_to, p->close_from, p->open_to, p->close_from, p->close_to});
        continue;
      }
      if (c_[i] == U'[' && i + 1 < f.end) {
        const size_t j = close_bracket_.find(i + 1, line_end_, [&](size_t k) { return c_[k] == U']'; });
        if (j != Finder::npos && j + 2 < f.end && c_[j + 1] == U'(') {
          const size_t p = close_paren_.find(j + 2, line_end_, [&](size_t k) { return c_[k] == U')'; });
          if (p != Finder::npos && p < f.end) {
            visible(f.first, i);
            collapsed(i, i + 1);
            stack.push_back({u32(i + 1), u32(j), u32(i + 1), u32(j), u32(p + 1)});
            continue;
          }
        }
      }
      ++f.i;
    }
  }

  OffsetMap finish() {
    return {std::move(segments_), u32(c_.size()), u32(visual_len_)};
  }

 private:
  const DelimiterPair* pair_at(size_t i) const {
    auto it = std::upper_bound(pairs_.begin(), pairs_.end(), i,
                               [](size_t pos, const DelimiterPair& p) { return pos < p.open_from; });
    if (it == pairs_.begin() || std::prev(it)->open_from != i) return nullptr;
    return &*std::prev(it);
  }

  ScalarView c_;
  std::vector<Segment> segments_;
  size_t visual_len_ = 0;
  std::vector<DelimiterPair> pairs_;
  size_t line_end_ = 0;
  // Searches bounded by a frame's end take the first hit of the whole line and
  // reject it beyond that end; positions only grow, so the finders stay valid.
  Finder close_bracket_, close_paren_;
};

}  // namespace

OffsetMap offset_map_scalars(ScalarView text) {
  Builder b(text);
  if (text.empty()) return b.finish();
  bool in_fence = false;
  const std::vector<LineRange> lines = line_ranges(text);
  for (size_t li = 0; li < lines.size(); ++li) {
    const size_t s = lines[li].start, e = lines[li].end;
    const ScalarView line = text.substr(s, e - s);
    if (in_fence) {
      b.visible(s, e);
      if (is_fence(line)) in_fence = false;
    } else if (is_fence(line)) {
      b.visible(s, e);
      in_fence = true;
    } else if (const int k = heading_level(line); k > 0) {
      size_t w = static_cast<size_t>(k);
      while (w < line.size() && line[w] == U' ') ++w;
      b.collapsed(s, s + w);
      b.set_delims(s + w, e);
      b.scan(s + w, e);
    } else {
      b.set_delims(s, e);
      b.scan(s, e);
    }
    if (li + 1 < lines.size()) b.visible(e, e + 1);
  }
  return b.finish();
}

OffsetMap offset_map(std::string_view source, MapOpts) { return offset_map_scalars(decode_utf8(source)); }

BlockRender render_model(std::string_view block_source, RenderOpts) {
  const Scalars text = decode_utf8(block_source);
  BlockRender r;
  const std::vector<Block> blocks = segment_scalars(text);
  if (!blocks.empty()) r.kind = blocks.front().kind;
  if (r.kind == BlockKind::heading) {
    ScalarView first = ScalarView(text).substr(0, text.find(U'\n'));
    if (!first.empty() && first.back() == U'\r') first.remove_suffix(1);
    if (const int level = heading_level(first); level > 0) r.level = static_cast<uint32_t>(level);
  }
  const OffsetMap map = offset_map_scalars(text);
  Scalars visual;
  visual.reserve(map.visual_len);
  for (const Segment& seg : map.segments) {
    if (seg.visible) visual.append(ScalarView(text).substr(seg.source.start, seg.source.end - seg.source.start));
  }
  r.visual = encode_utf8(visual);
  return r;
}

uint32_t map_to_source(const OffsetMap& map, uint32_t v) {
  for (const Segment& seg : map.segments) {
    if (seg.visible && seg.visual.start <= v && v < seg.visual.end) return seg.source.start + (v - seg.visual.start);
  }
  return map.source_len;
}

uint32_t map_to_visual(const OffsetMap& map, uint32_t s) {
  for (const Segment& seg : map.segments) {
    if (seg.source.start <= s && s < seg.source.end) {
      return seg.visible ? seg.visual.start + (s - seg.source.start) : seg.visual.start;
    }
  }
  return map.visual_len;
}

}  // namespace ostrel::editor
