#include "editor/emphasis.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "editor/big_buffer.h"

namespace ostrel::editor {

// A markdown reader's white space: the line tab, U+0085 and the line and
// paragraph separators are ordinary characters there.
bool is_ws(char32_t c) {
  return c == kAbsent || (is_white_space(c) && c != 0x0B && c != 0x85 && c != 0x2028 && c != 0x2029);
}

bool is_punct(char32_t c) { return c != kAbsent && is_punctuation(c); }

Flanking flanking(char32_t before, char32_t after) {
  Flanking f;
  f.left = !is_ws(after) && (!is_punct(after) || is_ws(before) || is_punct(before));
  f.right = !is_ws(before) && (!is_punct(before) || is_ws(after) || is_punct(after));
  return f;
}

namespace {

bool is_ascii_punct(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

void flag(Mask& m, size_t from, size_t to) {
  std::fill(m.begin() + static_cast<ptrdiff_t>(from), m.begin() + static_cast<ptrdiff_t>(to), 1);
}

void mask_escapes(ScalarView c, Mask& m) {
  for (size_t i = 0; i < c.size();) {
    if (c[i] == U'\\' && i + 1 < c.size() && is_ascii_punct(c[i + 1])) {
      m[i] = m[i + 1] = 1;
      i += 2;
    } else {
      ++i;
    }
  }
}

// Returns whether every backtick run found its closing run.
bool mask_code_spans(ScalarView c, Mask& m) {
  struct Run {
    size_t start, len;
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < c.size();) {
    if (c[i] != U'`' || m[i]) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < c.size() && c[j] == U'`' && !m[j]) ++j;
    runs.push_back({i, j - i});
    i = j;
  }
  // The next run of the same length, found once for every run.
  std::vector<size_t> next_same(runs.size(), runs.size());
  std::unordered_map<size_t, size_t> later;
  for (size_t r = runs.size(); r-- > 0;) {
    auto it = later.find(runs[r].len);
    if (it != later.end()) next_same[r] = it->second;
    later[runs[r].len] = r;
  }
  bool all_closed = true;
  for (size_t r = 0; r < runs.size();) {
    size_t close = next_same[r];
    if (close == runs.size()) {
      all_closed = false;
      ++r;
      continue;
    }
    flag(m, runs[r].start, runs[close].start + runs[close].len);
    r = close + 1;
  }
  return all_closed;
}

void mask_angle_brackets(ScalarView c, Mask& m) {
  // A comment or a processing instruction ends only at its own closer, over ">" and line breaks.
  // Where no closer follows, none is looked for again: the text is read once however many open.
  std::optional<size_t> last_comment, last_instruction;
  auto closer = [&](size_t i) {
    const bool comment = c.substr(i, 4) == U"<!--";
    if (!comment && c.substr(i, 2) != U"<?") return ScalarView::npos;
    std::optional<size_t>& last = comment ? last_comment : last_instruction;
    if (!last) last = c.rfind(comment ? U"-->" : U"?>");
    if (*last == ScalarView::npos || *last < i + 2) return ScalarView::npos;
    return c.find(comment ? U"-->" : U"?>", i + 2) + (comment ? 3 : 2);
  };
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    if (c[i] != U'<' || m[i]) continue;
    if (const size_t end = closer(i); end != ScalarView::npos) {
      flag(m, i, end);
      i = end - 1;
      continue;
    }
    size_t j = i + 1;
    while (j < c.size() && (c[j] != U'>' || m[j])) {
      // A quoted attribute value may hold ">" and line breaks.
      const size_t q = (c[j] == U'"' || c[j] == U'\'') && !m[j] ? c.find(c[j], j + 1) : ScalarView::npos;
      j = q == ScalarView::npos ? j + 1 : q + 1;
    }
    if (j >= c.size()) return;  // no later ">" for any "<"
    flag(m, i, j + 1);
    // Where "<" is no tag ("<<?>"), one inside may open a comment or instruction that runs on past ">".
    size_t k = i + 1;
    while (k < j && (c[k] != U'<' || closer(k) == ScalarView::npos)) ++k;
    if (k < j) {
      const size_t end = closer(k);
      flag(m, k, end);
      j = std::max(j, end - 1);
    }
    i = j;
  }
}

void mask_link_destinations(ScalarView c, Mask& m) {
  const size_t n = c.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    if (c[i] != U']' || m[i] || m[i + 1]) continue;
    const size_t open = i + 1;
    size_t k = open + 1;
    if (c[open] == U'(') {
      int depth = 1;
      for (; k < n; ++k) {
        if (m[k]) continue;
        if (c[k] == U'(') ++depth;
        if (c[k] == U')' && --depth == 0) {
          ++k;
          break;
        }
      }
    } else if (c[open] == U'[') {
      while (k < n && (c[k] != U']' || m[k])) ++k;
      if (k < n) ++k;
    } else {
      continue;
    }
    flag(m, open, k);
    i = k - 1;
  }
}

bool is_address(ScalarView word) {
  // "www." may follow delimiters or a parenthesis ("_www.a.b_").
  size_t lead = 0;
  while (lead < word.size() && (word[lead] == U'*' || word[lead] == U'_' || word[lead] == U'~' || word[lead] == U'(')) {
    ++lead;
  }
  if (starts_with(word.substr(lead), "www.")) return true;
  // "://" or "@" anywhere, in one pass.
  for (size_t k = 0; k < word.size(); ++k) {
    if (word[k] == U'@' || (word[k] == U':' && word.substr(k + 1, 2) == U"//")) return true;
  }
  return false;
}

void mask_bare_addresses(ScalarView c, Mask& m) {
  for (size_t i = 0; i < c.size();) {
    if (is_white_space(c[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < c.size() && !is_white_space(c[j])) ++j;
    ScalarView word = c.substr(i, j - i);
    if (is_address(word)) {
      // A path ends at "<", and punctuation that ends it is no part of it: a delimiter there may close
      // emphasis. (Elsewhere it may make the host no address at all: the word stays inert.)
      const size_t lt = word.find(U'<');
      const size_t scheme = word.find(U"://");
      size_t e = j;
      if (scheme != ScalarView::npos && word.substr(0, lt).find(U'/', scheme + 3) != ScalarView::npos) {
        if (lt != ScalarView::npos) e = i + lt;
        while (e > i && contains(U"?!.,:*_~", c[e - 1])) --e;
      }
      flag(m, i, e);
    }
    i = j;
  }
}

// Bracket balance over many intervals of one text, each answered at once: the
// running count of the unflagged brackets, and where it first falls below
// each of its values.
class BracketIndex {
 public:
  BracketIndex(ScalarView c, const Mask& m) {
    for (size_t i = 0; i < c.size(); ++i) {
      if (!m[i] && (c[i] == U'[' || c[i] == U']')) {
        pos_.push_back(i);
        count_.push_back(count_.back() + (c[i] == U'[' ? 1 : -1));
      }
    }
    const size_t n = count_.size();
    drop_.assign(n, n);
    std::vector<size_t> lower;  // later positions, counts rising towards the top
    for (size_t k = n; k-- > 0;) {
      while (!lower.empty() && count_[lower.back()] >= count_[k]) lower.pop_back();
      if (!lower.empty()) drop_[k] = lower.back();
      lower.push_back(k);
    }
  }
  bool balanced(size_t from, size_t to) const {
    if (from >= to) return true;
    const size_t b = index(from), e = index(to);
    return count_[e] == count_[b] && drop_[b] > e;
  }

 private:
  // Brackets before position p.
  size_t index(size_t p) const { return static_cast<size_t>(std::lower_bound(pos_.begin(), pos_.end(), p) - pos_.begin()); }

  std::vector<size_t> pos_;
  std::vector<long> count_{0};  // count_[k]: the count before the k-th bracket
  std::vector<size_t> drop_;    // first k' > k whose count is below count_[k], else the size
};

ScalarView marker(InlineMark mark) {
  switch (mark) {
    case InlineMark::bold: return U"**";
    case InlineMark::italic: return U"*";
    case InlineMark::strike: return U"~~";
    case InlineMark::code: return U"`";
  }
  return U"*";
}

}  // namespace

Mask inline_mask(ScalarView chars, bool* ticks_closed) {
  Mask m(chars.size(), 0);
  mask_escapes(chars, m);
  const bool closed = mask_code_spans(chars, m);
  if (ticks_closed) *ticks_closed = closed;
  mask_angle_brackets(chars, m);
  mask_link_destinations(chars, m);
  mask_bare_addresses(chars, m);
  return m;
}

Mask combined_mask(ScalarView chars, const Mask* extra, bool* ticks_closed) {
  Mask m = inline_mask(chars, ticks_closed);
  if (extra) {
    size_t n = std::min(m.size(), extra->size());
    for (size_t i = 0; i < n; ++i) m[i] |= (*extra)[i];
  }
  return m;
}

std::vector<DelimiterRun> scan_runs(ScalarView chars, const Mask& mask) {
  const size_t n = chars.size();
  auto opens_run = [&](size_t i) {
    return (chars[i] == U'*' || chars[i] == U'_') && !mask[i] && (i == 0 || chars[i - 1] != chars[i] || mask[i - 1]);
  };
  // Counted first: a text of delimiters makes as many runs as scalars, and a
  // growing vector would take twice their room.
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) count += opens_run(i);
  std::vector<DelimiterRun> runs;
  runs.reserve(count);
  for (size_t i = 0; i < n;) {
    const char32_t ch = chars[i];
    if ((ch != U'*' && ch != U'_') || mask[i]) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < n && chars[j] == ch && !mask[j]) ++j;
    // A renderer with strikethrough looks past a run of "~" for the neighbours.
    size_t b = i, a = j;
    while (b > 0 && chars[b - 1] == U'~' && !mask[b - 1]) --b;
    while (a < n && chars[a] == U'~' && !mask[a]) ++a;
    const char32_t before = b > 0 ? chars[b - 1] : kAbsent;
    const char32_t after = a < n ? chars[a] : kAbsent;
    const Flanking f = flanking(before, after);
    DelimiterRun r;
    r.start = r.orig_start = u32(i);
    r.len = r.orig_len = u32(j - i);
    r.ch = static_cast<char>(ch);
    if (ch == U'*') {
      r.can_open = f.left;
      r.can_close = f.right;
    } else if (f.left && f.right) {
      r.can_open = is_punct(before);
      r.can_close = is_punct(after);
    } else {
      r.can_open = f.left;
      r.can_close = f.right;
    }
    runs.push_back(r);
    i = j;
  }
  return runs;
}

namespace {

// Each pair takes at least one delimiter from either side: the most pairs there can be.
size_t most_pairs(const std::vector<DelimiterRun>& runs) {
  size_t delimiters = 0;
  for (const DelimiterRun& r : runs) delimiters += r.len;
  return delimiters / 2;
}

// The delimiter-stack matching, each pair handed to `found` as it is made;
// shortens runs in place and retires those that can only close and find no opener.
template <class Found>
void pair_runs(std::vector<DelimiterRun>& runs, bool* passed_over, Found&& found) {
  // The backwards opener search walks links to the runs that may still open:
  // a pair links its closer to its opener past the runs between, and a walk
  // that meets a retired or used-up run links past it, so each costs once.
  constexpr uint32_t none = static_cast<uint32_t>(-1);
  const uint32_t count = u32(runs.size());
  std::vector<uint32_t> prev(count);
  for (uint32_t k = 0; k < count; ++k) prev[k] = k == 0 ? none : k - 1;
  // A closer that finds no opener bounds the searches of later closers alike
  // (same character, same can_open, same length modulo 3): runs only lose
  // length or retire, so nothing before it opens for them either.
  uint32_t floor[2][2][3] = {};

  for (uint32_t n = 0; n < count;) {
    DelimiterRun& closer = runs[n];
    if (!closer.active || closer.len == 0 || !closer.can_close) {
      ++n;
      continue;
    }
    uint32_t& bottom = floor[closer.ch == U'_'][closer.can_open][closer.orig_len % 3];
    uint32_t o = none;
    uint32_t from = n;  // the run whose link leads to k
    for (uint32_t k = prev[n]; k != none && k >= bottom; k = prev[from]) {
      const DelimiterRun& cand = runs[k];
      if (!cand.active || cand.len == 0) {
        prev[from] = prev[k];
        continue;
      }
      from = k;
      if (!cand.can_open || cand.ch != closer.ch) continue;
      if ((closer.can_open || cand.can_close) && (cand.orig_len + closer.orig_len) % 3 == 0 &&
          !(cand.orig_len % 3 == 0 && closer.orig_len % 3 == 0)) {
        if (passed_over) *passed_over = true;
        continue;
      }
      o = k;
      break;
    }
    if (o == none) {
      bottom = n;
      if (!closer.can_open) closer.active = false;
      ++n;
      continue;
    }
    DelimiterRun& opener = runs[o];
    const uint32_t use = std::min<uint32_t>({opener.len, closer.len, 2});
    RunPair p;
    p.open_from = opener.start + opener.len - use;
    p.open_to = opener.start + opener.len;
    p.close_from = closer.start;
    p.close_to = closer.start + use;
    p.opener = o;
    p.closer = n;
    found(p);
    opener.len -= use;
    closer.start += use;
    closer.len -= use;
    prev[n] = o;
    if (closer.len == 0) ++n;
  }
}

}  // namespace

std::vector<RunPair> pair(std::vector<DelimiterRun>& runs, bool* passed_over) {
  // Room for the most pairs there can be, which is only touched as pairs come.
  std::vector<RunPair> pairs;
  pairs.reserve(most_pairs(runs));
  pair_runs(runs, passed_over, [&](const RunPair& p) { pairs.push_back(p); });
  // Runs between a pair's two runs retire: marked once at the end from the
  // count of pairs around each run.
  const uint32_t count = u32(runs.size());
  std::vector<uint32_t> around(count, 0);  // differences, modulo 2^32
  for (const RunPair& p : pairs) {
    ++around[p.opener + 1];
    --around[p.closer];
  }
  int64_t depth = 0;
  for (uint32_t k = 0; k < count; ++k) {
    depth += static_cast<int32_t>(around[k]);
    if (depth > 0) runs[k].active = false;
  }
  return pairs;
}

std::vector<DelimiterPair> delim_pairs(ScalarView chars) {
  const Mask mask = inline_mask(chars);
  std::vector<DelimiterRun> runs = scan_runs(chars, mask);
  std::erase_if(runs, [](const DelimiterRun& r) { return r.ch == U'_'; });
  const BracketIndex brackets(chars, mask);
  const std::vector<RunPair> pairs = pair(runs);
  std::vector<DelimiterPair> out;
  out.reserve(pairs.size());
  for (const RunPair& p : pairs) {
    if (brackets.balanced(p.open_to, p.close_from)) {
      out.push_back({p.open_from, p.open_to, p.close_from, p.close_to});
    }
  }

  // Strikethrough: only "~~" runs, no nesting, no bracket test.
  const size_t n = chars.size();
  constexpr size_t none = static_cast<size_t>(-1);
  size_t pending = none;
  for (size_t i = 0; i < n;) {
    if (chars[i] != U'~' || mask[i]) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < n && chars[j] == U'~' && !mask[j]) ++j;
    if (j - i == 2) {
      const Flanking f = flanking(i > 0 ? chars[i - 1] : kAbsent, j < n ? chars[j] : kAbsent);
      if (pending == none) {
        if (f.left) pending = i;
      } else if (f.right) {
        out.push_back({u32(pending), u32(pending + 2), u32(i), u32(i + 2)});
        pending = none;
      } else if (f.left) {
        pending = i;
      }
    }
    i = j;
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const DelimiterPair& a, const DelimiterPair& b) { return a.open_from < b.open_from; });
  return out;
}

namespace {

// Escapes and code spans only: the inert text every reading agrees on. Angle
// brackets, link destinations and bare addresses are inert only when they
// form what a renderer takes them for.
Mask certain_mask(ScalarView chars, const Mask* extra) {
  Mask m(chars.size(), 0);
  mask_escapes(chars, m);
  mask_code_spans(chars, m);
  if (extra) {
    for (size_t i = 0; i < std::min(m.size(), extra->size()); ++i) m[i] |= (*extra)[i];
  }
  return m;
}

// An underscore pair that reads as emphasis on its own: where each run starts
// and how long it is.
struct RunStarts {
  uint32_t open = 0, open_len = 0, close = 0, close_len = 0;
  bool operator==(const RunStarts&) const = default;
};

// Where each pair stands, in matching order: its first opening and closing
// delimiters, and whether each side gives two. Kept apart, as a long text makes many.
class Places {
 public:
  void reserve(size_t n) {
    at_.reserve(n);
    two_.reserve(n);
  }
  void add(const RunPair& p) {
    at_.push_back({p.open_from, p.close_from});
    two_.push_back(p.open_to - p.open_from == 2);
  }
  size_t size() const { return at_.size(); }
  bool same(size_t k, const RunPair& p) const {
    return at_[k][0] == p.open_from && at_[k][1] == p.close_from && two_[k] == (p.open_to - p.open_from == 2);
  }
  void release() {
    editor::release(at_);
    editor::release(two_);
  }

 private:
  std::vector<std::array<uint32_t, 2>> at_;
  std::vector<bool> two_;  // else one
};

// The underscore pairs that asterisks could stand for under one reading of
// the inert text, by opener; `pairs` gets where every pair stands, in matching order.
std::vector<RunStarts> convertible(ScalarView chars, const Mask& mask, Places& pairs) {
  std::vector<DelimiterRun> runs = scan_runs(chars, mask);
  if (std::none_of(runs.begin(), runs.end(), [](const DelimiterRun& r) { return r.ch == U'_'; })) return {};
  // Each run's one partner, or `many` once it pairs with two runs.
  constexpr uint32_t none = static_cast<uint32_t>(-1), many = none - 1;
  std::vector<uint32_t> partner(runs.size(), none);
  auto meet = [&](uint32_t run, uint32_t other) {
    partner[run] = partner[run] == none || partner[run] == other ? other : many;
  };
  pairs.reserve(most_pairs(runs));
  bool passed_over = false;
  // Leaves each run's place, length and flanking as scanned.
  pair_runs(runs, &passed_over, [&](const RunPair& p) {
    pairs.add(p);
    meet(p.opener, p.closer);
    meet(p.closer, p.opener);
  });
  if (passed_over) return {};
  const BracketIndex brackets(chars, mask);
  // A tilde inside a pair may close strikethrough opened before it, which
  // takes the pair's opener out of play first; and strikethrough takes the
  // asterisk runs inside it out of play, which the pair's asterisks could meet.
  std::vector<uint32_t> tildes;
  bool asterisks = false;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'~' && !mask[i]) tildes.push_back(u32(i));
    asterisks = asterisks || (chars[i] == U'*' && !mask[i]);
  }
  auto tildes_before = [&](size_t p) { return std::lower_bound(tildes.begin(), tildes.end(), p) - tildes.begin(); };
  std::vector<bool> chosen(runs.size(), false);
  size_t count = 0;
  // Two underscore runs that pair with each other alone, used up: found from the opener.
  for (uint32_t opener = 0; opener < runs.size(); ++opener) {
    const uint32_t closer = partner[opener];
    if (runs[opener].ch != U'_' || closer == none || closer == many || closer < opener) continue;
    if (partner[closer] != opener || runs[opener].len != 0 || runs[closer].len != 0) continue;
    const DelimiterRun& o = runs[opener];
    const size_t inner_from = o.orig_start + o.orig_len, inner_to = runs[closer].orig_start;
    if (!brackets.balanced(inner_from, inner_to)) continue;
    if ((tildes_before(o.orig_start) > 0 || asterisks) && tildes_before(inner_to) > tildes_before(inner_from)) continue;
    chosen[opener] = chosen[closer] = true;
    ++count;
  }
  // An underscore run left over that may open or close could pair otherwise
  // in a renderer's reading: then none is rewritten.
  for (size_t k = 0; k < runs.size(); ++k) {
    const DelimiterRun& r = runs[k];
    if (r.ch == U'_' && (r.can_open || r.can_close) && !chosen[k]) return {};
  }
  std::vector<RunStarts> out;
  out.reserve(count);
  for (uint32_t k = 0; k < runs.size(); ++k) {
    if (!chosen[k] || partner[k] < k) continue;
    const DelimiterRun &o = runs[k], &c = runs[partner[k]];
    out.push_back({o.orig_start, o.orig_len, c.orig_start, c.orig_len});
  }
  return out;
}

// A bare address may take a backtick along, which then opens no code span.
bool address_holds_backtick(ScalarView chars) {
  // Each word is looked at once, however many backticks it holds.
  for (size_t i = chars.find(U'`'); i != ScalarView::npos; i = chars.find(U'`', i)) {
    size_t b = i, e = i + 1;
    while (b > 0 && !is_white_space(chars[b - 1])) --b;
    while (e < chars.size() && !is_white_space(chars[e])) ++e;
    if (is_address(chars.substr(b, e - b))) return true;
    i = e;
  }
  return false;
}

// Whether `chars` pairs its runs under `mask` at the places `expected` holds,
// and passes no opener over for its length (a renderer may read that otherwise).
bool pairs_under_equal(ScalarView chars, const Mask& mask, const Places& expected) {
  std::vector<DelimiterRun> runs = scan_runs(chars, mask);
  bool passed_over = false, same = true;
  size_t k = 0;
  pair_runs(runs, &passed_over, [&](const RunPair& p) {
    same = same && k < expected.size() && expected.same(k, p);
    ++k;
  });
  return !passed_over && same && k == expected.size();
}

// The innermost bracket pairs: each may be a link, whose text pairs its delimiters on its own.
std::vector<std::pair<size_t, size_t>> innermost_brackets(ScalarView chars, const Mask& mask) {
  std::vector<std::pair<size_t, size_t>> spans;
  std::vector<size_t> open;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (mask[i]) continue;
    if (chars[i] == U'[') open.push_back(i);
    if (chars[i] != U']' || open.empty()) continue;
    const size_t o = open.back();
    open.pop_back();
    if (spans.empty() || spans.back().first < o) spans.emplace_back(o, i);
  }
  return spans;
}

// Strikethrough of one or two tildes: a run that may close takes the last one
// of its length that may open. The runs inside pair on their own.
void strike_spans(ScalarView chars, const Mask& mask, std::vector<std::pair<size_t, size_t>>& spans) {
  const size_t n = chars.size();
  std::optional<size_t> pending[2];
  for (size_t i = 0; i < n;) {
    if (chars[i] != U'~' || mask[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && chars[j] == U'~' && !mask[j]) ++j;
    const Flanking f = flanking(i > 0 ? chars[i - 1] : kAbsent, j < n ? chars[j] : kAbsent);
    if (j - i <= 2) {
      std::optional<size_t>& p = pending[j - i - 1];
      if (f.right && p) {
        spans.emplace_back(*p, i);
        p.reset();
      } else if (f.left) {
        p = i;
      }
    }
    i = j;
  }
}

// The pairs of the runs `some`, matched among themselves, as positions.
void pair_among(std::vector<DelimiterRun> some, std::vector<std::array<uint32_t, 4>>& out) {
  pair_runs(some, nullptr, [&](const RunPair& p) { out.push_back({p.open_from, p.open_to, p.close_from, p.close_to}); });
}

// The pairing when every innermost bracket pair is a link and every strikethrough
// holds: the runs in its text pair among themselves, and the runs outside without them.
std::vector<std::array<uint32_t, 4>> pairs_with_links(ScalarView chars, const Mask& mask) {
  std::vector<DelimiterRun> runs = scan_runs(chars, mask);
  std::vector<bool> outside(runs.size(), true);
  std::vector<std::array<uint32_t, 4>> out;
  auto at = [&](size_t pos) {
    return std::lower_bound(runs.begin(), runs.end(), pos,
                            [](const DelimiterRun& r, size_t p) { return r.orig_start < p; }) - runs.begin();
  };
  std::vector<std::pair<size_t, size_t>> spans = innermost_brackets(chars, mask);
  strike_spans(chars, mask, spans);
  for (const auto& [from, to] : spans) {
    const auto a = at(from), b = at(to);
    if (a == b) continue;
    std::fill(outside.begin() + a, outside.begin() + b, false);
    pair_among({runs.begin() + a, runs.begin() + b}, out);
  }
  // The runs outside are paired where they stand: a long text makes many.
  size_t kept = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    if (outside[k]) runs[kept++] = runs[k];
  }
  runs.resize(kept);
  pair_runs(runs, nullptr, [&](const RunPair& p) { out.push_back({p.open_from, p.open_to, p.close_from, p.close_to}); });
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::optional<Scalars> normalize_emphasis(ScalarView chars, const Mask* extra, const Mask& full, bool ticks_closed) {
  // A backtick run left open, one a bare address takes along, or an escaped
  // backtick (which still counts in a closing run) leaves code spans to the
  // renderer's finer rules: underscores stay.
  if (!ticks_closed || address_holds_backtick(chars) || chars.find(U"\\`") != ScalarView::npos) return std::nullopt;
  // Beside a character readers class otherwise a delimiter run may open or close otherwise.
  for (size_t i = 0; i < chars.size(); ++i) {
    if (full[i] || (chars[i] != U'*' && chars[i] != U'_')) continue;
    if ((i > 0 && punctuation_in_doubt(chars[i - 1])) || (i + 1 < chars.size() && punctuation_in_doubt(chars[i + 1]))) {
      return std::nullopt;
    }
  }
  // Only pairs that read the same whether or not the uncertain text is inert.
  Places full_pairs, sure_pairs;
  std::vector<RunStarts> both = convertible(chars, full, full_pairs);
  if (both.empty()) return std::nullopt;
  const Mask sure_mask = certain_mask(chars, extra);
  // The readings differ only where uncertain text holds a delimiter, or a
  // bracket inside a pair to convert.
  // The uncertain brackets are kept by place (most texts hold none), not counted at every scalar.
  bool differ = false;
  std::vector<uint32_t> brackets;
  for (size_t i = 0; i < chars.size() && !differ; ++i) {
    const bool uncertain = full[i] && !sure_mask[i];
    differ = uncertain && contains(U"*_~", chars[i]);
    if (uncertain && (chars[i] == U'[' || chars[i] == U']')) brackets.push_back(u32(i));
  }
  auto brackets_before = [&](uint32_t p) { return std::lower_bound(brackets.begin(), brackets.end(), p) - brackets.begin(); };
  for (size_t k = 0; k < both.size() && !differ; ++k) {
    differ = brackets_before(both[k].close) != brackets_before(both[k].open);
  }
  if (differ) {
    std::vector<RunStarts> sure = convertible(chars, sure_mask, sure_pairs);
    auto by_open = [](const RunStarts& a, const RunStarts& b) { return a.open < b.open; };
    std::sort(sure.begin(), sure.end(), by_open);
    std::erase_if(both, [&](const RunStarts& p) {
      const auto at = std::lower_bound(sure.begin(), sure.end(), p, by_open);
      return at == sure.end() || !(*at == p);
    });
    if (both.empty()) return std::nullopt;
  }

  Scalars converted(chars);
  for (const RunStarts& p : both) {
    std::fill_n(converted.begin() + static_cast<ptrdiff_t>(p.open), p.open_len, U'*');
    std::fill_n(converted.begin() + static_cast<ptrdiff_t>(p.close), p.close_len, U'*');
  }
  // Each reading is checked and let go before the next: a long text makes many pairs.
  release(both);
  // Asterisks for underscores change no mask: the pairing must come out the same.
  if (!pairs_under_equal(converted, full, full_pairs)) return std::nullopt;
  full_pairs.release();
  if (differ && !pairs_under_equal(converted, sure_mask, sure_pairs)) return std::nullopt;
  sure_pairs.release();
  // Where a bracket pair is a link, or tildes strike through, the runs inside pair apart from the
  // others; elsewhere that pairing is the one just compared.
  bool apart = false;
  for (size_t i = 0; i < chars.size() && !apart; ++i) apart = (chars[i] == U'[' || chars[i] == U'~') && !full[i];
  if (apart && pairs_with_links(chars, full) != pairs_with_links(converted, full)) return std::nullopt;
  return converted;
}

std::string normalize_emphasis_masked(std::string_view text, const Mask* extra) {
  if (text.find('_') == std::string_view::npos) return std::string(text);
  const Scalars chars = decode_utf8(text);
  bool ticks_closed = true;
  const Mask full = combined_mask(chars, extra, &ticks_closed);
  const std::optional<Scalars> out = normalize_emphasis(chars, extra, full, ticks_closed);
  return out ? encode_utf8(*out) : std::string(text);
}

EditResult toggle_inline(std::string_view source, Range range, InlineMark mark) {
  const ScalarView m = marker(mark);
  const Scalars c = decode_utf8(source);
  const size_t n = c.size();
  const size_t k = m.size();
  const size_t s = std::min<size_t>(range.start, n);
  const size_t e = std::min<size_t>(std::max<size_t>(range.end, s), n);
  const ScalarView text(c);
  if (s >= k && text.substr(s - k, k) == m && e + k <= n && text.substr(e, k) == m) {
    Scalars out;
    out.reserve(n - 2 * k);
    out.append(text.substr(0, s - k)).append(text.substr(s, e - s)).append(text.substr(e + k));
    return {encode_utf8(out), {u32(s - k), u32(e - k)}};
  }
  Scalars out;
  out.reserve(n + 2 * k);
  out.append(text.substr(0, s)).append(m).append(text.substr(s, e - s)).append(m).append(text.substr(e));
  return {encode_utf8(out), {u32(s + k), u32(e + k)}};
}

}  // namespace ostrel::editor
