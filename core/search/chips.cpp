/*
 * Turns typed search text into chips and back again, guided by the facet list the caller passes
 * in. Both crystallize_tokens, for text with chips already present, and hydrate_chips, for a
 * stored query, cut the input into pieces for parse_operator_token; what it rejects is rejoined as
 * plain text. compose_search_query runs the other way, through chip_token. suggestions_for reads
 * an unfinished token in the same order as the parser: negation mark, sigil, key and colon, and
 * last a prefix of a facet.
 */
#include "search/chips.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "search/join.h"
#include "search/unicode.h"

namespace ostrel::search {
namespace {

bool is_true(const std::optional<bool>& flag) { return flag.value_or(false); }

// The pointer leads into `facets` and lasts only as long as that vector stays unchanged; with
// duplicate keys the first facet wins.
const SearchFacet* facet_by_key(const std::vector<SearchFacet>& facets, std::string_view key) {
  for (const SearchFacet& f : facets) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

// List order decides when sigils overlap: with "#" listed before "##", the text "##x" goes to "#"
// and its value becomes "#x".
const SearchFacet* facet_by_sigil(const std::vector<SearchFacet>& facets, std::string_view text) {
  for (const SearchFacet& f : facets) {
    if (f.sigil && text.starts_with(*f.sigil)) return &f;
  }
  return nullptr;
}

struct Negation {
  bool negated;
  std::string_view rest;
};

// "-" or U+2212 MINUS SIGN in front negates; only one mark is taken off.
Negation strip_negation(std::string_view token) {
  // The marks differ in byte length (one against three), hence mark.size(). "--x" gives negated
  // with rest "-x", and `rest` still points into the caller's text.
  for (std::string_view mark : {std::string_view("-"), std::string_view("\xE2\x88\x92")}) {
    if (token.starts_with(mark)) return {true, token.substr(mark.size())};
  }
  return {false, token};
}

const std::vector<SearchFacetValue>& listed_values(const SearchFacet& f) {
  // The function returns a reference, so the empty list for absent values must outlive the call.
  static const std::vector<SearchFacetValue> kNone;
  return f.values ? *f.values : kNone;
}

bool already_applied(const std::vector<SearchChip>& chips, std::string_view key, std::string_view value,
                     bool negated) {
  return std::any_of(chips.begin(), chips.end(),
                     [&](const SearchChip& c) { return c.key == key && c.value == value && c.negated == negated; });
}

// add_chip over a growing list, without rescanning the list for every chip.
class ChipCollector {
 public:
  // Chips passed in are kept as they are, duplicates included; only later calls to add are
  // filtered.
  explicit ChipCollector(std::vector<SearchChip> chips) : chips_(std::move(chips)) {
    for (const SearchChip& c : chips_) seen_.emplace(c.key, c.value, c.negated);
  }
  void add(const SearchChip& c) {
    if (seen_.emplace(c.key, c.value, c.negated).second) chips_.push_back(c);
  }
  // Call this last: the list is moved out while seen_ still remembers its chips.
  std::vector<SearchChip> take() { return std::move(chips_); }

 private:
  std::vector<SearchChip> chips_;
  std::set<std::tuple<std::string, std::string, bool>> seen_;
};

std::vector<SearchSuggestion> value_suggestions(const SearchFacet& facet, std::string_view partial, bool negated,
                                                const std::vector<SearchChip>& chips, std::uint32_t limit) {
  std::vector<SearchSuggestion> listed;
  bool exact = false;
  std::string lower_partial = to_lower(partial);
  for (const SearchFacetValue& v : listed_values(facet)) {
    if (listed.size() >= limit) break;
    if (!to_lower(v.value).starts_with(lower_partial) || already_applied(chips, facet.key, v.value, negated)) continue;
    // Prefix matching ignores case but `exact` does not: typing "bug" against "Bug" and "bugfix"
    // lists both and leaves `exact` false, so a freeform facet also offers "bug" itself.
    exact = exact || v.value == partial;
    listed.push_back(ValueSuggestion{facet, {facet.key, v.value, negated}, v.count});
  }
  if (exact || partial.empty() || !is_true(facet.freeform) ||
      already_applied(chips, facet.key, partial, negated)) {
    return listed;
  }
  std::vector<SearchSuggestion> out;
  out.push_back(ValueSuggestion{facet, {facet.key, std::string(partial), negated}, std::nullopt});
  out.insert(out.end(), listed.begin(), listed.end());
  // The typed value goes first and pushes out the last listed one: with limit 3 and three matches,
  // the result is the typed value and two matches. Limit 0 leaves nothing.
  if (out.size() > limit) out.erase(out.begin() + limit, out.end());
  return out;
}

// Pieces of a stored query: white-space separated, except that a balanced "(...)" is one piece.
std::vector<std::string_view> query_pieces(std::string_view s) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  while (pos < s.size()) {
    Decoded d = decode_at(s, pos);
    if (is_white_space(d.cp)) {
      pos += d.len;
      continue;
    }
    if (s[pos] == '(') {
      // Brackets are ASCII, so counting bytes cannot hit the middle of a UTF-8 sequence. In "(a
      // (b) c)" the depth runs 1, 2, 1, 0 and the whole run is one piece; "(a b" never gets back
      // to 0 and falls through to the word scan as "(a" and "b".
      int depth = 0;
      std::size_t end = std::string_view::npos;
      for (std::size_t p = pos; p < s.size() && end == std::string_view::npos; ++p) {
        if (s[p] == '(') ++depth;
        if (s[p] == ')' && --depth == 0) end = p + 1;
      }
      if (end != std::string_view::npos) {
        pieces.push_back(s.substr(pos, end - pos));
        pos = end;
        continue;
      }
    }
    std::size_t end = pos;
    while (end < s.size()) {
      Decoded e = decode_at(s, end);
      if (is_white_space(e.cp)) break;
      end += e.len;
    }
    pieces.push_back(s.substr(pos, end - pos));
    pos = end;
  }
  return pieces;
}

// The inside of a group cut at " OR " and " AND " that stand outside nested parentheses.
std::vector<std::string_view> group_parts(std::string_view inside) {
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < inside.size();) {
    std::size_t sep = 0;
    // Separators count only outside nested brackets: "#a OR (#b OR #c)" gives "#a" and "(#b OR
    // #c)". A surplus ")" makes depth negative, which still counts as outside.
    if (depth <= 0) {
      if (inside.substr(i, 4) == " OR ") sep = 4;
      if (inside.substr(i, 5) == " AND ") sep = 5;
    }
    if (sep > 0) {
      parts.push_back(inside.substr(start, i - start));
      i += sep;
      start = i;
      continue;
    }
    if (inside[i] == '(') ++depth;
    if (inside[i] == ')') --depth;
    ++i;
  }
  parts.push_back(inside.substr(start));
  return parts;
}

}  // namespace

// Writes the form that parse_operator_token reads. A chip whose key has no facet still gets
// key:value, so it is not lost from the query.
std::string chip_token(const std::vector<SearchFacet>& facets, const SearchChip& chip) {
  const SearchFacet* f = facet_by_key(facets, chip.key);
  std::string out = chip.negated ? "-" : "";
  if (f && f->sigil) return out + *f->sigil + chip.value;
  return out + chip.key + ":" + chip.value;
}

std::string chip_key_label(const std::vector<SearchFacet>& facets, const SearchChip& chip) {
  const SearchFacet* f = facet_by_key(facets, chip.key);
  if (f && f->sigil) return *f->sigil;
  return chip.key + ":";
}

std::vector<SearchChip> add_chip(std::vector<SearchChip> chips, const SearchChip& chip) {
  // Equality covers `negated`, so the including and the excluding chip for one value can stand
  // side by side.
  if (std::find(chips.begin(), chips.end(), chip) == chips.end()) chips.push_back(chip);
  return chips;
}

std::vector<SearchChip> toggle_chip(std::vector<SearchChip> chips, const SearchChip& chip) {
  // std::erase takes out all equal chips at once, so the chip is appended only when none was
  // there.
  if (std::erase(chips, chip) == 0) chips.push_back(chip);
  return chips;
}

std::vector<SearchChip> remove_chip_at(std::vector<SearchChip> chips, std::uint32_t index) {
  // Erasing at or past end() is undefined, so an index out of range returns the list unchanged.
  if (index < chips.size()) chips.erase(chips.begin() + index);
  return chips;
}

SplitText split_trailing_token(std::string_view text) {
  // head_end moves past each white space seen, so head plus token always equals the text: "is:open
  // fo" splits into "is:open " and "fo", and text ending in a space leaves an empty token.
  std::size_t head_end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    Decoded d = decode_at(text, pos);
    pos += d.len;
    if (is_white_space(d.cp)) head_end = pos;
  }
  return {std::string(text.substr(0, head_end)), std::string(text.substr(head_end))};
}

std::optional<SearchChip> parse_operator_token(const std::vector<SearchFacet>& facets, std::string_view token) {
  auto [negated, rest] = strip_negation(token);
  // A sigil match is final: "#a:b" under sigil "#" is the value "a:b", with no second try as
  // key:value and no check against the listed values.
  if (const SearchFacet* f = facet_by_sigil(facets, rest)) {
    std::string_view value = rest.substr(f->sigil->size());
    if (value.empty() || (negated && !is_true(f->negatable))) return std::nullopt;
    return SearchChip{f->key, std::string(value), negated};
  }
  std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view value = rest.substr(colon + 1);
  const SearchFacet* f = facet_by_key(facets, rest.substr(0, colon));
  // A facet that has a sigil is not reachable as key:value, so each facet has one written form.
  if (!f || f->sigil || value.empty() || (negated && !is_true(f->negatable))) return std::nullopt;
  const std::vector<SearchFacetValue>& listed = listed_values(*f);
  // Without freeform the value must equal a listed one, case included.
  bool allowed = is_true(f->freeform) ||
                 std::any_of(listed.begin(), listed.end(), [&](const SearchFacetValue& v) { return v.value == value; });
  if (!allowed) return std::nullopt;
  return SearchChip{f->key, std::string(value), negated};
}

CrystallizeResult crystallize_tokens(const std::vector<SearchFacet>& facets, std::string_view text,
                                     std::vector<SearchChip> chips) {
  ChipCollector collected(std::move(chips));
  std::vector<std::string> words;
  for (std::string_view piece : split_white_space(text)) {
    if (std::optional<SearchChip> chip = parse_operator_token(facets, piece)) {
      collected.add(*chip);
    } else {
      words.emplace_back(piece);
    }
  }
  return {collected.take(), join(words, " ")};
}

CrystallizeResult hydrate_chips(const std::vector<SearchFacet>& facets, std::string_view query) {
  ChipCollector collected({});
  std::vector<std::string> words;
  auto take = [&](std::string_view piece) {
    if (std::optional<SearchChip> chip = parse_operator_token(facets, piece)) {
      collected.add(*chip);
    } else {
      words.emplace_back(piece);
    }
  };
  for (std::string_view piece : query_pieces(query)) {
    // Groups are flattened: "(#a OR foo bar)" yields a chip for "#a" and the text "foo bar". A
    // part is not cut at plain spaces, so an operator value inside a group may hold them.
    if (piece.size() > 1 && piece.front() == '(' && piece.back() == ')') {
      for (std::string_view part : group_parts(piece.substr(1, piece.size() - 2))) {
        part = trim_white_space(part);
        if (!part.empty()) take(part);
      }
    } else {
      take(piece);
    }
  }
  return {collected.take(), join(words, " ")};
}

std::string compose_search_query(const std::vector<SearchFacet>& facets, const std::vector<SearchChip>& chips,
                                 std::string_view text) {
  std::vector<std::string> parts;
  std::string_view trimmed = trim_white_space(text);
  if (!trimmed.empty()) parts.emplace_back(trimmed);
  std::set<std::string> grouped;
  for (const SearchChip& chip : chips) {
    const SearchFacet* f = facet_by_key(facets, chip.key);
    if (chip.negated || !f || !f->sigil) {
      parts.push_back(chip_token(facets, chip));
      continue;
    }
    // The first chip of a key has already written the group for all of them. With text "foo" and
    // chips #a, is:open, #b the query is "foo (#a OR #b) is:open".
    if (!grouped.insert(chip.key).second) continue;
    std::vector<std::string> tokens;
    for (const SearchChip& c : chips) {
      if (c.key == chip.key && !c.negated) tokens.push_back(chip_token(facets, c));
    }
    parts.push_back(tokens.size() == 1 ? tokens[0] : "(" + join(tokens, " OR ") + ")");
  }
  return join(parts, " ");
}

std::vector<SearchSuggestion> suggestions_for(const std::vector<SearchFacet>& facets, std::string_view token,
                                              const std::vector<SearchChip>& chips, std::uint32_t limit) {
  auto [negated, rest] = strip_negation(token);
  if (const SearchFacet* f = facet_by_sigil(facets, rest)) {
    if (negated && !is_true(f->negatable)) return {};
    return value_suggestions(*f, rest.substr(f->sigil->size()), negated, chips, limit);
  }
  std::size_t colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    const SearchFacet* f = facet_by_key(facets, rest.substr(0, colon));
    if (!f || f->sigil || (negated && !is_true(f->negatable))) return {};
    return value_suggestions(*f, rest.substr(colon + 1), negated, chips, limit);
  }
  // Reached with no complete sigil and no key before a colon. An empty rest, as after a lone "-",
  // offers each facet that allows it, up to the limit.
  std::string prefix = to_lower(rest);
  std::vector<SearchSuggestion> out;
  for (const SearchFacet& f : facets) {
    if (out.size() >= limit) break;
    // The sigil test serves multi-character sigils typed in part, since a complete one was caught
    // above.
    bool matches = prefix.empty() || to_lower(f.key).starts_with(prefix) || to_lower(f.label).starts_with(prefix) ||
                   (f.sigil && f.sigil->starts_with(prefix));
    if (!matches || (negated && !is_true(f.negatable))) continue;
    std::string completion = (negated ? "-" : "") + (f.sigil ? *f.sigil : f.key + ":");
    out.push_back(FacetSuggestion{f, negated, std::move(completion)});
  }
  return out;
}

SearchRevealState reveal_state(std::string_view text, const std::vector<SearchChip>& chips, bool has_results) {
  // Chips alone are enough for `results`, even with nothing found; `rest` needs blank text, no
  // chips and no results.
  if (has_results || !chips.empty()) return SearchRevealState::results;
  return trim_white_space(text).empty() ? SearchRevealState::rest : SearchRevealState::active;
}

}  // namespace ostrel::search
