/*
 * Works out an entry's title, journal heading and hashtags from its markdown text alone. The
 * overloads that take a plain string_view sanitize it first and hand the result to the ValidUtf8
 * overload, which does the work and returns owned strings. Title and heading depend on the first
 * line. Hashtags need code taken out first: extract_hashtags shrinks a code region to one space,
 * while hashtag_spans blanks it scalar for scalar because it reports positions. The regexes are
 * function-local statics, built on first use and shared by later calls.
 */
#include "markdown/derive.h"

#include <algorithm>
#include <utility>

#include "markdown/utf8.h"
#include "text/regex.h"
#include "text/utf8.h"

namespace ostrel::markdown {

using text::Regex;
using text::RegexMatch;

namespace {

// The whitespace a title neither starts nor ends with (U+FEFF in, U+0085 out).
#define WS "\\t\\n\\x0B\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"

// The character before "#" belongs to the match but not to group 1, so "a#b" gives nothing while
// "(#b" gives "b". A name starts with a letter or digit; "_" and "-" may follow.
const Regex& hashtag_re() {
  static const Regex re("(?i)(?:^|[^0-9A-Za-z_`])#([a-z0-9][a-z0-9_-]*)");
  return re;
}
// The lazy body ends a fence at the next "```", not at the last one in the text. An unclosed fence
// does not match, so hashtags after it still count.
const Regex& fence_re() {
  static const Regex re("```[\\s\\S]*?```");
  return re;
}
// A newline ends the search for the closing backtick, so a stray one cannot pair with another
// further down.
const Regex& inline_re() {
  static const Regex re("`[^`\\n]*`");
  return re;
}
// "^# +([^WS].*?)[WS]*$" with a greedy body that backs off to the last non-blank, so a
// long run of trailing blanks is scanned once.
const Regex& title_re() {
  static const Regex re("^# +([^" WS "](?:.*[^" WS "])?)[" WS "]*$");
  return re;
}

#undef WS

// Names hold ASCII letters, digits, "_" and "-", plus the two letters that fold onto
// ASCII ones: U+017F (already lower case) and U+212A KELVIN SIGN (lower case "k").
std::string lower_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const char32_t c = ostrel::text::next_scalar(name, i);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == 0x212A) {
      out += 'k';
    } else {
      ostrel::text::append_utf8(out, c);
    }
  }
  return out;
}

// Replaces every match of `re` in `text` by `replace(match)`.
template <class F>
std::string replace_all(const Regex& re, std::string_view text, F replace) {
  // `copied` is both the end of the text already written and the start of the next search, so a
  // match must consume at least one byte for the loop to advance. Both code patterns take at least
  // two backticks.
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (auto m = re.find(text); m; m = re.find(text, copied)) {
    out.append(text, copied, m->begin() - copied);
    replace(out, *m);
    copied = m->end();
  }
  out.append(text, copied);
  return out;
}

// Fences must go first: the inline pattern would eat two backticks of an opening "```" and leave
// the fenced lines as plain text. The space keeps neighbours apart, so "#a`x`b" yields "a" and not
// "ab".
std::string strip_code_regions(std::string_view text) {
  const auto space = [](std::string& out, const RegexMatch&) { out += ' '; };
  const std::string no_fences = replace_all(fence_re(), text, space);
  return replace_all(inline_re(), no_fences, space);
}

std::pair<std::string_view, std::string_view> split_first_line(std::string_view text) {
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return {text, {}};
  return {text.substr(0, lf), text.substr(lf + 1)};
}

std::vector<std::string> extract_mentions(std::string_view text, const Regex& pattern) {
  const std::string t = strip_code_regions(text);
  std::vector<std::string> names;
  for (auto m = pattern.find(t); m; m = pattern.find(t, m->end())) {
    std::string name = lower_name(m->group(t, 1));
    // Names are compared after folding, so "#Work #work" gives one "work", at the place of the
    // first.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

std::string_view trim_spaces_tabs(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

std::optional<std::string> extract_title(std::string_view body) {
  // Declared outside the call so that text placed in it by sanitize outlives the inner overload,
  // which copies out its result.
  std::string storage;
  return extract_title(ostrel::text::ValidUtf8(ostrel::text::sanitize(body, storage)));
}

std::optional<std::string> extract_title(ostrel::text::ValidUtf8 body) {
  const std::string_view first = split_first_line(body.bytes()).first;
  const std::optional<RegexMatch> m = title_re().find(first);
  if (!m) return std::nullopt;
  return std::string(m->group(first, 1));
}

std::optional<JournalHeading> journal_heading(std::string_view body) {
  std::string storage;
  return journal_heading(ostrel::text::ValidUtf8(ostrel::text::sanitize(body, storage)));
}

std::optional<JournalHeading> journal_heading(ostrel::text::ValidUtf8 body) {
  const auto [first, rest] = split_first_line(body.bytes());
  const std::string_view line = trim_spaces_tabs(first);
  // At most four scalars leave no room for a heading: "****" is refused, and so is "***", whose
  // two markers would overlap and make the size() - 4 below wrap around.
  if (line.size() < 4 || !line.starts_with("**") || !line.ends_with("**") || utf8::scalar_count(line) <= 4) {
    return std::nullopt;
  }
  // Strips newlines alone from both ends, so "\n\n  x\n" becomes "  x" with its indent kept. A
  // rest that is empty or all newlines gives an empty text, not an absent result.
  const std::size_t b = rest.find_first_not_of('\n');
  const std::string_view trimmed = b == std::string_view::npos ? std::string_view{}
                                                                : rest.substr(b, rest.find_last_not_of('\n') - b + 1);
  return JournalHeading{std::string(line.substr(2, line.size() - 4)), std::string(trimmed)};
}

std::vector<std::string> extract_hashtags(std::string_view body) {
  std::string storage;
  return extract_hashtags(ostrel::text::ValidUtf8(ostrel::text::sanitize(body, storage)));
}

std::vector<std::string> extract_hashtags(ostrel::text::ValidUtf8 body) {
  return extract_mentions(body.bytes(), hashtag_re());
}

std::vector<HashtagSpan> hashtag_spans(std::string_view body) {
  std::string storage;
  return hashtag_spans(ostrel::text::ValidUtf8(ostrel::text::sanitize(body, storage)));
}

std::vector<HashtagSpan> hashtag_spans(ostrel::text::ValidUtf8 body) {
  const std::string_view text = body.bytes();

  // Byte ranges of code: fences first, then inline code in the text with fences blanked
  // byte for byte, so positions do not move.
  std::vector<std::pair<std::size_t, std::size_t>> code;
  for (auto m = fence_re().find(text); m; m = fence_re().find(text, m->end())) {
    code.emplace_back(m->begin(), m->end());
  }
  if (!code.empty()) {
    const std::string no_fences = replace_all(fence_re(), text, [](std::string& out, const RegexMatch& f) {
      out.append(f.end() - f.begin(), ' ');
    });
    for (auto m = inline_re().find(no_fences); m; m = inline_re().find(no_fences, m->end())) {
      code.emplace_back(m->begin(), m->end());
    }
  } else {
    for (auto m = inline_re().find(text); m; m = inline_re().find(text, m->end())) {
      code.emplace_back(m->begin(), m->end());
    }
  }
  // Ranges can nest: in "`a ```x``` b`" the fence is bytes 3 to 10 and the inline code, found once
  // the fence is blank, 0 to 13. Sorted by start, the outer one is blanked first and the inner one
  // is then skipped.
  std::sort(code.begin(), code.end());

  // Every scalar that starts inside code becomes one space; scalar indices stay put. The text
  // between is copied a stretch at a time.
  std::string blanked;
  blanked.reserve(text.size());
  std::size_t at = 0;  // a scalar start; everything before it is written
  for (const auto& [first, second] : code) {
    if (second <= at) continue;
    std::size_t start = std::max(first, at);
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    blanked.append(text, at, start - at);
    // "`é`" is four bytes but three scalars and becomes three spaces, so byte offsets in `blanked`
    // can differ from those in `text`.
    for (at = start; at < second;) {
      ostrel::text::next_scalar(text, at);
      blanked += ' ';
    }
  }
  blanked.append(text, at);

  std::vector<HashtagSpan> spans;
  std::size_t counted_bytes = 0, counted_scalars = 0;
  for (auto m = hashtag_re().find(blanked); m; m = hashtag_re().find(blanked, m->end())) {
    // The match may start at the character before "#", so the position comes from group 1.
    // Counting resumes at the previous "#" to keep the pass linear. In "é #Tag" the "#" is at byte
    // 3 but scalar 2, giving start 2, len 4, name "tag".
    const std::size_t hash = m->spans[1].begin - 1;
    counted_scalars += utf8::scalar_count(std::string_view(blanked).substr(counted_bytes, hash - counted_bytes));
    counted_bytes = hash;
    const std::string_view name = m->group(blanked, 1);
    spans.push_back(HashtagSpan{static_cast<std::uint32_t>(counted_scalars),
                                static_cast<std::uint32_t>(1 + utf8::scalar_count(name)), lower_name(name)});
  }
  return spans;
}

}  // namespace ostrel::markdown
