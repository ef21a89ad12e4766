/*
 * Parses query text into a ParsedQuery and writes one back as text. tokenize cuts the input, and
 * Parser::run walks the tokens once, sending each to the tag, date or field handling, or to the
 * free words that end up in fts. The handlers write straight into q_, and tags also depend on the
 * clause before them and on a pending OR. format_query writes the parts in a fixed order, not in
 * the order they were typed.
 */
#include "search/query.h"

#include <algorithm>
#include <unordered_set>

#include "search/date.h"
#include "search/join.h"
#include "search/unicode.h"

namespace ostrel::search {
namespace {

// Words, "(" and ")" outside quotes, and quoted runs with their quotes.
std::vector<std::string_view> tokenize(std::string_view s) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  while (pos < s.size()) {
    Decoded d = decode_at(s, pos);
    if (is_white_space(d.cp)) {
      pos += d.len;
    } else if (d.cp == '(' || d.cp == ')') {
      tokens.push_back(s.substr(pos, 1));
      ++pos;
    } else if (d.cp == '"') {
      // A quote left open runs to the end of the input. Quotes count only at the start of a token:
      // a"b c" becomes the two words a"b and c".
      std::size_t close = s.find('"', pos + 1);
      std::size_t end = close == std::string_view::npos ? s.size() : close + 1;
      tokens.push_back(s.substr(pos, end - pos));
      pos = end;
    } else {
      std::size_t end = pos;
      while (end < s.size()) {
        Decoded e = decode_at(s, end);
        if (is_white_space(e.cp) || e.cp == '(' || e.cp == ')') break;
        end += e.len;
      }
      tokens.push_back(s.substr(pos, end - pos));
      pos = end;
    }
  }
  return tokens;
}

class Parser {
 public:
  explicit Parser(std::int32_t tz) : tz_(tz) {}

  ParsedQuery run(std::string_view input) {
    std::vector<std::string_view> tokens = tokenize(input);
    // A "(" with no ")" after it is dropped as if it had not been typed.
    auto last_close = std::find(tokens.rbegin(), tokens.rend(), ")");
    // The distance is the number of tokens up to and including the last ")", or 0 when there is
    // none. Each "(" beyond that point goes, which is what lets group search for its ")" without a
    // bounds check.
    auto unclosed_from = tokens.begin() + (tokens.rend() - last_close);
    tokens.erase(std::remove(unclosed_from, tokens.end(), "("), tokens.end());

    bool pending_or = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      std::string_view t = tokens[i];
      if (t == "OR") {
        if (i + 1 == tokens.size()) add_word("OR");
        pending_or = true;
        continue;
      }
      bool is_tag = t.starts_with("#");
      // OR is left to the tag logic only when a plain tag follows; before anything else, "-#x" and
      // "(" included, it goes back into the text.
      if (pending_or && !is_tag) add_word("OR");
      if (t == "(") {
        i = group(tokens, i);
      } else if (t.starts_with("-#")) {
        q_.tagClauses.push_back({TagMode::not_, {to_lower(t.substr(2))}});
      } else if (is_tag) {
        place_tag(to_lower(t.substr(1)), pending_or);
      } else if (t == "has:title") {
        q_.hasTitle = true;
      } else if (!date_operator(t) && !field_operator(t)) {
        // Both calls store their result when they accept a token, so a word is what neither took.
        // A stray ")" ends up here too.
        add_word(t);
      }
      pending_or = false;
    }
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (i > 0) q_.fts += ' ';
      q_.fts += words_[i];
    }
    return std::move(q_);
  }

 private:
  void add_word(std::string_view w) { words_.push_back(w); }

  // "#a #b" grows one `and` clause, "#a OR #b" turns the single `and` into `or`, and a further "OR
  // #c" extends it. In "#a #b OR #c" the OR binds tighter: b moves out, leaving and{a} and or{b,
  // c}. After a `not_` clause, or an `or_` clause with no OR pending, a new `and` starts.
  void place_tag(std::string tag, bool pending_or) {
    TagClause* last = q_.tagClauses.empty() ? nullptr : &q_.tagClauses.back();
    if (last && last->mode == TagMode::or_ && pending_or) {
      last->tags.push_back(std::move(tag));
    } else if (last && last->mode == TagMode::and_ && !pending_or) {
      last->tags.push_back(std::move(tag));
    } else if (last && last->mode == TagMode::and_ && last->tags.size() == 1) {
      last->mode = TagMode::or_;
      last->tags.push_back(std::move(tag));
    } else if (last && last->mode == TagMode::and_ && last->tags.size() > 1) {
      std::string moved = std::move(last->tags.back());
      last->tags.pop_back();
      q_.tagClauses.push_back({TagMode::or_, {std::move(moved), std::move(tag)}});
    } else {
      q_.tagClauses.push_back({TagMode::and_, {std::move(tag)}});
    }
  }

  // Tags between "(" at `open` and the first ")" form one `or` clause; the rest inside is
  // dropped. Returns the index of the ")".
  std::size_t group(const std::vector<std::string_view>& tokens, std::size_t open) {
    std::size_t close = open + 1;
    while (tokens[close] != ")") ++close;  // always found: unclosed "(" were removed
    // "(#a #b)" and "(#a OR #b)" come out the same.
    TagClause clause{TagMode::or_, {}};
    for (std::size_t j = open + 1; j < close; ++j) {
      if (tokens[j].starts_with("#")) clause.tags.push_back(to_lower(tokens[j].substr(1)));
    }
    if (!clause.tags.empty()) q_.tagClauses.push_back(std::move(clause));
    return close;
  }

  bool date_operator(std::string_view t) {
    struct Op {
      std::string_view prefix;
      std::optional<std::int64_t> ParsedQuery::*from;
      std::optional<std::int64_t> ParsedQuery::*to;  // set for whole-day operators
    };
    static const Op kOps[] = {
        {"after:", &ParsedQuery::after, nullptr},
        {"before:", &ParsedQuery::before, nullptr},
        {"on:", &ParsedQuery::after, &ParsedQuery::before},
        {"updated-after:", &ParsedQuery::updatedAfter, nullptr},
        {"updated-before:", &ParsedQuery::updatedBefore, nullptr},
        {"updated:", &ParsedQuery::updatedAfter, &ParsedQuery::updatedBefore},
    };
    for (const Op& op : kOps) {
      if (!t.starts_with(op.prefix)) continue;
      std::optional<std::int64_t> d = parse_local_day(t.substr(op.prefix.size()), tz_);
      // A one-sided operator stores even a failed parse, which clears an earlier bound; a
      // whole-day one with a bad date leaves both bounds alone. Either way the token is used up
      // and does not become text.
      if (op.to == nullptr) {
        q_.*op.from = d;
      } else if (d) {
        q_.*op.from = d;
        // The upper bound is the next local midnight, the exact span that add_range turns back
        // into a single-day operator.
        q_.*op.to = *d + kMsPerDay;
      }
      return true;
    }
    return false;
  }

  bool field_operator(std::string_view t) {
    bool negated = t.starts_with("-");
    std::string_view rest = negated ? t.substr(1) : t;
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view field = rest.substr(0, colon);
    std::string_view raw = rest.substr(colon + 1);
    // Returning false sends the token to the free text, so an unknown "foo:bar" is kept as a word.
    if (raw.empty() || (field != "is" && field != "project" && field != "energy")) return false;
    std::string value = to_lower(raw);
    for (std::size_t i = 0; i < q_.fieldClauses.size(); ++i) {
      FieldClause& c = q_.fieldClauses[i];
      if (c.field == field && c.negated == negated) {
        // field_values_[i] belongs to fieldClauses[i]; the two vectors must grow together, as they
        // do below. The set drops repeats, the vector keeps typing order.
        if (field_values_[i].insert(value).second) c.values.push_back(value);
        return true;
      }
    }
    q_.fieldClauses.push_back({std::string(field), {value}, negated});
    field_values_.push_back({value});
    return true;
  }

  std::int32_t tz_;
  ParsedQuery q_;
  std::vector<std::string_view> words_;
  std::vector<std::unordered_set<std::string>> field_values_;  // per field clause, for long queries
};

void add_range(std::vector<std::string>& parts, std::optional<std::int64_t> from, std::optional<std::int64_t> to,
               std::string_view day_op, std::string_view from_op, std::string_view to_op, std::int32_t tz) {
  std::int64_t span = 0;
  // The subtraction can overflow with extreme bounds, and such a pair is written as two operators.
  // A span of exactly one day gives the day form, any other span two.
  if (from && to && !__builtin_sub_overflow(*to, *from, &span) && span == kMsPerDay) {
    parts.push_back(std::string(day_op) + format_local_day(*from, tz));
    return;
  }
  if (from) parts.push_back(std::string(from_op) + format_local_day(*from, tz));
  if (to) parts.push_back(std::string(to_op) + format_local_day(*to, tz));
}

}  // namespace

ParsedQuery parse_query(std::string_view input, std::int32_t tzOffsetMinutes) {
  return Parser(tzOffsetMinutes).run(input);
}

std::string format_query(const ParsedQuery& query, std::int32_t tzOffsetMinutes) {
  std::vector<std::string> parts;
  if (!query.fts.empty()) parts.push_back(query.fts);
  for (const TagClause& c : query.tagClauses) {
    std::vector<std::string> tags;
    std::string_view sigil = c.mode == TagMode::not_ ? "-#" : "#";
    for (const std::string& t : c.tags) tags.push_back(std::string(sigil) + t);
    // An `and` clause is written bare, so two of them in a row read back as one.
    parts.push_back(c.mode == TagMode::or_ ? "(" + join(tags, " OR ") + ")" : join(tags, " "));
  }
  if (query.hasTitle == true) parts.push_back("has:title");
  for (const FieldClause& c : query.fieldClauses) {
    for (const std::string& v : c.values) parts.push_back((c.negated ? "-" : "") + c.field + ":" + v);
  }
  add_range(parts, query.updatedAfter, query.updatedBefore, "updated:", "updated-after:", "updated-before:",
            tzOffsetMinutes);
  add_range(parts, query.after, query.before, "on:", "after:", "before:", tzOffsetMinutes);
  return join(parts, " ");
}

}  // namespace ostrel::search
