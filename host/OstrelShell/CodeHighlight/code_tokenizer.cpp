/*
 * Cuts code into coloured tokens with one forward pass over its UTF-16 units. The entry point at
 * the end wraps the text in a scanner and hands it to one of three loops: C-like, markup or YAML.
 * Each loop notes the start, lets the scanner's consume methods move the shared position forward,
 * then records the range between the two. Every turn of a loop must advance by at least one unit,
 * or the scan would not end. Branch order matters throughout, because longer openers have to be
 * tried before the shorter ones they begin with.
 */
#include "OstrelShell/CodeHighlight/code_tokenizer.h"

#include <QChar>
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace ostrel::shell {
namespace {

using Units = std::u16string_view;
using WordSet = std::unordered_set<Units>;

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Every unit above 127 counts as part of a word, surrogate halves included, so a character made of
// two units is never split between tokens.
bool isWordUnit(char16_t c) { return isAsciiLetter(c) || isDigit(c) || c == u'_' || c > 127; }
bool isWordStart(char16_t c) { return isAsciiLetter(c) || c == u'_' || c > 127; }
bool isLineSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool isPunctuation(char16_t c) {
  static constexpr Units kPunctuation = u"()[]{}<>.,;:+-*/%=!&|^~?@#$\\";
  return kPunctuation.find(c) != Units::npos;
}

// The text, a position in it and the tokens found so far.
struct Scanner {
  // Borrowed from the caller, which must keep the text alive during the scan; the tokens hold
  // offsets only.
  Units units;
  qsizetype pos = 0;
  std::vector<CodeToken> tokens;

  qsizetype size() const { return static_cast<qsizetype>(units.size()); }
  bool atEnd() const { return pos >= size(); }
  // The unit at `i`, or 0 outside the text; no rule looks for a 0 unit.
  char16_t at(qsizetype i) const { return i >= 0 && i < size() ? units[i] : u'\0'; }
  char16_t peek(qsizetype ahead = 0) const { return at(pos + ahead); }
  // substr throws when its start lies past the end, hence the clamp.
  bool startsWith(Units s) const { return units.substr(std::min(pos, size())).starts_with(s); }
  // At the start of the text or right after a space, tab or line feed.
  bool atWordBoundary() const { return pos == 0 || isLineSpace(at(pos - 1)); }

  // An empty range is dropped here, so callers may record without checking that anything was
  // consumed.
  void record(qsizetype start, CodeTokenClass kind) {
    if (pos > start) tokens.push_back({{start, pos - start}, kind});
  }

  // Past the next `terminator`, or to the end of the text; with escapes a backslash hides the unit after it.
  void consumeUntil(Units terminator, bool escapes) {
    // The search begins at the current position. Where opener and terminator are the same, as with
    // quotes, the caller has to step over the opener first, or it would be taken for the end.
    while (!atEnd()) {
      if (escapes && peek() == u'\\') {
        // A backslash may be the last unit; without the limit the position, and with it the
        // token's length, would go one past the text.
        pos = std::min(pos + 2, size());
      } else if (startsWith(terminator)) {
        pos += static_cast<qsizetype>(terminator.size());
        return;
      } else {
        ++pos;
      }
    }
  }

  // Takes a plain function pointer, so a lambda passed here cannot capture anything.
  void consumeWhile(bool (*accept)(char16_t)) {
    while (!atEnd() && accept(peek())) ++pos;
  }

  // Stops before the line feed, which stays outside the token and lets the next unit see that it
  // starts a line.
  void consumeLine() {
    while (!atEnd() && peek() != u'\n') ++pos;
  }

  // Expects a digit at the current position. The parts of a number are tried in order: radix
  // prefix, whole digits, fraction, exponent, suffix.
  void consumeNumber() {
    const char16_t radix = peek(1);
    if (peek() == u'0' &&
        (radix == u'b' || radix == u'B' || radix == u'o' || radix == u'O' || radix == u'x' || radix == u'X')) {
      // Digits are not checked against the radix: "0b1012" is one number up to its last word unit.
      pos += 2;
      consumeWhile(isWordUnit);
      return;
    }
    const auto digitOrSeparator = [](char16_t c) { return isDigit(c) || c == u'_'; };
    consumeWhile(digitOrSeparator);
    // A dot belongs to the number only when a digit follows, so "1." leaves its dot as punctuation
    // and "1.5.3" splits into "1.5", "." and "3".
    if (peek() == u'.' && isDigit(peek(1))) {
      ++pos;
      consumeWhile(digitOrSeparator);
    }
    if (peek() == u'e' || peek() == u'E') {
      // A sign is taken only with a digit behind it. "1e-3" is one number, but in "1e+" neither
      // case holds: the suffix rule below takes the "e" and the "+" is left for the caller.
      if (isDigit(peek(1))) {
        pos += 1;
        consumeWhile(isDigit);
      } else if ((peek(1) == u'+' || peek(1) == u'-') && isDigit(peek(2))) {
        pos += 2;
        consumeWhile(isDigit);
      }
    }
    consumeWhile(isWordUnit);  // a unit suffix such as "px" or "u8"
  }
};

// The first scalar of an identifier is an upper-case letter.
bool startsUpperCase(Units word) {
  // The word must not be empty. A surrogate pair is joined first, since half a pair has no case of
  // its own.
  char32_t first = word[0];
  if (QChar::isHighSurrogate(first) && word.size() > 1 && QChar::isLowSurrogate(word[1]))
    first = QChar::surrogateToUcs4(word[0], word[1]);
  return QChar::isUpper(first);
}

// ---- C-like family

struct CLikeSettings {
  WordSet keywords;
  WordSet literals;
  // Classed as functions in Bash and as types in the other languages.
  WordSet builtins;
  // "//" starts a comment anywhere; any other marker has to stand at a word boundary.
  Units lineComment;
  bool hasBlockComment = false;
  // Read only when block comments are enabled at all.
  bool nestedBlockComment = false;
};

// Merges the lists into one set, in which a repeated word counts once. The set stores views, so
// the words must outlive it; string literals do.
WordSet words(std::initializer_list<std::initializer_list<Units>> lists) {
  WordSet set;
  for (const auto& list : lists) set.insert(list.begin(), list.end());
  return set;
}

constexpr std::initializer_list<Units> kJavaScriptKeywords = {
    u"var",   u"let",    u"const",  u"function",   u"class",    u"extends", u"super",   u"return", u"if",
    u"else",  u"for",    u"while",  u"do",         u"switch",   u"case",    u"default", u"break",  u"continue",
    u"new",   u"delete", u"typeof", u"instanceof", u"in",       u"of",      u"try",     u"catch",  u"finally",
    u"throw", u"yield",  u"async",  u"await",      u"import",   u"export",  u"from",    u"as",     u"this",
    u"void",  u"static", u"get",    u"set",        u"debugger", u"with"};
constexpr std::initializer_list<Units> kTypeScriptKeywords = {
    u"interface", u"type",       u"enum",     u"namespace", u"declare", u"readonly",  u"public", u"private",
    u"protected", u"implements", u"abstract", u"keyof",     u"infer",   u"satisfies", u"any",    u"unknown",
    u"never",     u"string",     u"number",   u"boolean",   u"symbol",  u"bigint"};
constexpr std::initializer_list<Units> kJavaScriptLiterals = {u"true",      u"false", u"null",
                                                              u"undefined", u"NaN",   u"Infinity"};

// The first call builds the tables of all languages, later calls reuse them, and the returned
// reference stays valid while the program runs.
const CLikeSettings& settings(CodeLanguage language) {
  // The initialisers go by position: keywords, literals, builtins, line comment marker, block
  // comments, nested block comments. Inserting or moving a field means changing every table here.
  static const CLikeSettings javascript{
      words({kJavaScriptKeywords}), words({kJavaScriptLiterals}), {}, u"//", true, false};
  static const CLikeSettings typescript{
      words({kJavaScriptKeywords, kTypeScriptKeywords}), words({kJavaScriptLiterals}), {}, u"//", true, false};
  static const CLikeSettings python{
      words({{u"def",   u"class",  u"return", u"if",    u"elif",   u"else",  u"for",      u"while",   u"in",
              u"not",   u"and",    u"or",     u"is",    u"lambda", u"try",   u"except",   u"finally", u"raise",
              u"with",  u"as",     u"import", u"from",  u"pass",   u"break", u"continue", u"global",  u"nonlocal",
              u"yield", u"assert", u"del",    u"async", u"await",  u"match", u"case"}}),
      words({{u"True", u"False", u"None"}}),
      {},
      u"#",
      false,
      false};
  static const CLikeSettings rust{
      words({{u"fn",    u"let",  u"mut",      u"const", u"static", u"struct",     u"enum",   u"trait",
              u"impl",  u"for",  u"while",    u"loop",  u"if",     u"else",       u"match",  u"return",
              u"use",   u"mod",  u"pub",      u"crate", u"self",   u"Self",       u"super",  u"as",
              u"in",    u"ref",  u"move",     u"dyn",   u"box",    u"where",      u"unsafe", u"async",
              u"await", u"type", u"continue", u"break", u"extern", u"macro_rules"}}),
      words({{u"true", u"false"}}),
      words({{u"i8", u"i16", u"i32", u"i64", u"i128", u"isize", u"u8", u"u16", u"u32", u"u64", u"u128", u"usize",
              u"f32", u"f64", u"bool", u"char", u"str"}}),
      u"//",
      true,
      true};
  static const CLikeSettings bash{
      words({{u"if", u"then", u"else", u"elif", u"fi", u"for", u"in", u"do", u"done", u"while", u"until", u"case",
              u"esac", u"function", u"select", u"time", u"coproc", u"return", u"exit"}}),
      {},
      words({{u"echo", u"cd",    u"ls",   u"export", u"local", u"read",  u"source",  u"set",  u"unset", u"shift",
              u"trap", u"eval",  u"exec", u"printf", u"test",  u"alias", u"declare", u"grep", u"sed",   u"awk",
              u"cat",  u"mkdir", u"rm",   u"cp",     u"mv",    u"curl",  u"git",     u"make", u"sudo"}}),
      u"#",
      false,
      false};
  static const CLikeSettings swift{
      words({{u"func",        u"let",     u"var",         u"class",     u"struct",         u"enum",        u"protocol",
              u"extension",   u"import",  u"return",      u"if",        u"else",           u"guard",       u"for",
              u"while",       u"repeat",  u"switch",      u"case",      u"default",        u"break",       u"continue",
              u"defer",       u"do",      u"try",         u"catch",     u"throw",          u"throws",      u"rethrows",
              u"in",          u"where",   u"as",          u"is",        u"self",           u"Self",        u"super",
              u"init",        u"deinit",  u"subscript",   u"typealias", u"associatedtype", u"static",      u"final",
              u"public",      u"private", u"fileprivate", u"internal",  u"open",           u"override",    u"required",
              u"convenience", u"lazy",    u"weak",        u"unowned",   u"mutating",       u"nonmutating", u"indirect",
              u"some",        u"any",     u"async",       u"await",     u"actor",          u"nonisolated", u"inout"}}),
      words({{u"true", u"false", u"nil"}}),
      {},
      u"//",
      true,
      true};
  switch (language) {
    case CodeLanguage::typescript: return typescript;
    case CodeLanguage::python: return python;
    case CodeLanguage::rust: return rust;
    case CodeLanguage::bash: return bash;
    case CodeLanguage::swift: return swift;
    default: return javascript;  // markup and YAML have scanners of their own
  }
}

// The class of an identifier; none for a plain name.
std::optional<CodeTokenClass> classifyWord(Units word, CodeLanguage language, const CLikeSettings& cfg, bool afterDot,
                                           bool beforeParen) {
  using enum CodeTokenClass;
  // The first match wins. Keywords come before the parenthesis test so that "if(" stays a keyword,
  // and that test comes before the dot test so that "a.b()" is a function rather than a property.
  if (cfg.keywords.contains(word)) return keyword;
  if (cfg.literals.contains(word)) return number;
  if (cfg.builtins.contains(word)) return language == CodeLanguage::bash ? funcName : type;
  if (beforeParen) return funcName;
  if (afterDot) return prop;
  // Bash is left out because capitals there say nothing about types: "Foo" stays plain.
  if (language != CodeLanguage::bash && startsUpperCase(word)) return type;
  return std::nullopt;
}

// Tries comments, strings and the special forms of single languages before numbers and words;
// whatever remains is one unit of punctuation or goes without a token.
void scanCLike(Scanner& s, CodeLanguage language) {
  using enum CodeTokenClass;
  const CLikeSettings& cfg = settings(language);
  const bool isJavaScript = language == CodeLanguage::javascript || language == CodeLanguage::typescript;
  const bool isRust = language == CodeLanguage::rust;
  const bool isBash = language == CodeLanguage::bash;
  const bool hasAnnotations = isJavaScript || language == CodeLanguage::python || language == CodeLanguage::swift;

  while (!s.atEnd()) {
    const qsizetype start = s.pos;
    const char16_t c = s.peek();
    // "#" comments only where a word could start, so "x=1#c" keeps its "#".
    if (s.startsWith(cfg.lineComment) && (cfg.lineComment == u"//" || s.atWordBoundary())) {
      s.consumeLine();
      s.record(start, comment);
    } else if (cfg.hasBlockComment && s.startsWith(u"/*")) {
      s.pos += 2;
      for (int depth = 1; !s.atEnd() && depth > 0;) {
        if (cfg.nestedBlockComment && s.startsWith(u"/*")) {
          ++depth;
          s.pos += 2;
        } else if (s.startsWith(u"*/")) {
          --depth;
          s.pos += 2;
        } else {
          ++s.pos;
        }
      }
      s.record(start, comment);
    } else if (language == CodeLanguage::python && (s.startsWith(u"\"\"\"") || s.startsWith(u"'''"))) {
      // Has to come before the single-quote rule, which would read the first two quotes as an
      // empty string.
      const Units quotes = c == u'"' ? Units(u"\"\"\"") : Units(u"'''");
      s.pos += 3;
      s.consumeUntil(quotes, true);
      s.record(start, string);
    } else if (c == u'`' && isJavaScript) {
      ++s.pos;
      s.consumeUntil(u"`", true);
      s.record(start, string);
    } else if (c == u'\'' && isRust && s.peek(1) != u'\\' && s.peek(2) != u'\'') {
      // In "&'a str" the second unit after the quote is a space, so the quote stands alone and "a"
      // is scanned as a word. "'a'" and "'\n'" fail the test above and become strings below.
      ++s.pos;  // a lifetime or label follows
      s.record(start, punct);
    } else if (c == u'\'' || c == u'"') {
      ++s.pos;
      s.consumeUntil(c == u'"' ? Units(u"\"") : Units(u"'"), true);
      s.record(start, string);
    } else if (isRust && s.startsWith(u"#[") && s.atWordBoundary()) {
      // Ends at the first "]" after the opener.
      s.consumeUntil(u"]", false);
      s.record(start, meta);
    } else if (c == u'$' && isBash) {
      // The "$" counts even with no name behind it. Braces run to the first "}", a bare name to
      // its last word unit.
      ++s.pos;
      if (s.peek() == u'{')
        s.consumeUntil(u"}", false);
      else
        s.consumeWhile(isWordUnit);
      s.record(start, def);
    } else if (c == u'@' && hasAnnotations) {
      ++s.pos;
      s.consumeWhile(isWordUnit);
      s.record(start, meta);
    } else if (isDigit(c)) {
      s.consumeNumber();
      s.record(start, number);
    } else if (isWordStart(c)) {
      // At the start of the text this asks for the unit at -1, which reads as 0 and so is no dot.
      const bool afterDot = s.at(start - 1) == u'.';
      s.consumeWhile(isWordUnit);
      // Only a parenthesis directly after the word makes it a function; in "f (x)" the "f" stays
      // plain.
      const auto kind = classifyWord(s.units.substr(start, s.pos - start), language, cfg, afterDot, s.peek() == u'(');
      if (kind) s.record(start, *kind);
    } else {
      ++s.pos;
      // One unit at a time, so "::" becomes two tokens. Spaces and line feeds are passed without
      // one.
      if (isPunctuation(c)) s.record(start, punct);
    }
  }
}

// ---- Markup

bool isNameUnit(char16_t c) { return isWordUnit(c) || c == u':' || c == u'-'; }

// Expects "<" at the current position and goes on to the closing ">" or the end of the text,
// leaving the position behind it for the markup loop.
void scanTag(Scanner& s) {
  using enum CodeTokenClass;
  qsizetype start = s.pos;
  s.pos += s.peek(1) == u'/' ? 2 : 1;
  s.record(start, punct);
  start = s.pos;
  // The name may be empty. In "a < b" a space follows the "<", no tag token is recorded, and "b"
  // is then read as an attribute.
  s.consumeWhile(isNameUnit);
  s.record(start, tag);
  while (!s.atEnd()) {
    start = s.pos;
    const char16_t c = s.peek();
    if (c == u'"' || c == u'\'') {
      ++s.pos;
      // A backslash hides nothing in an attribute value, so "a\" ends at the quote after it.
      s.consumeUntil(c == u'"' ? Units(u"\"") : Units(u"'"), false);
      s.record(start, string);
    } else if (c == u'/' && s.peek(1) == u'>') {
      s.pos += 2;
      s.record(start, punct);
      return;
    } else if (c == u'>') {
      ++s.pos;
      s.record(start, punct);
      return;
    } else if (isWordStart(c)) {
      s.consumeWhile(isNameUnit);
      s.record(start, attr);
    } else if (c == u'=') {
      ++s.pos;
      s.record(start, punct);
    } else {
      // Spaces and a "/" without ">" directly behind it are passed over inside the tag.
      ++s.pos;
    }
  }
}

void scanMarkup(Scanner& s) {
  using enum CodeTokenClass;
  while (!s.atEnd()) {
    const qsizetype start = s.pos;
    if (s.startsWith(u"<!--")) {
      // Tested before the shorter "<!", under which the comment would end at its first ">".
      s.pos += 4;
      s.consumeUntil(u"-->", false);
      s.record(start, comment);
    } else if (s.startsWith(u"<!") || s.startsWith(u"<?")) {
      s.consumeUntil(u">", false);
      s.record(start, meta);
    } else if (s.peek() == u'<') {
      scanTag(s);
    } else {
      // Text between tags gets no token.
      ++s.pos;
    }
  }
}

// ---- YAML

// Only ASCII letters lower-case into the letters of these words, so an ASCII comparison suffices.
bool isYamlLiteral(Units word) {
  static constexpr Units kLiterals[] = {u"true", u"false", u"null", u"yes", u"no", u"on", u"off"};
  return std::any_of(std::begin(kLiterals), std::end(kLiterals), [word](Units literal) {
    // With both ends given, equal also compares lengths, so "o" does not pass for "on". Only the
    // word is lowered; the literals must already be in lower case.
    return std::equal(word.begin(), word.end(), literal.begin(), literal.end(),
                      [](char16_t a, char16_t b) { return (a >= u'A' && a <= u'Z' ? char16_t(a + 32) : a) == b; });
  });
}

void scanYaml(Scanner& s) {
  using enum CodeTokenClass;
  while (!s.atEnd()) {
    const qsizetype start = s.pos;
    const char16_t c = s.peek();
    if (c == u'#') {
      s.consumeLine();
      s.record(start, comment);
    } else if (c == u'"' || c == u'\'') {
      ++s.pos;
      // Only double quotes know the backslash escape; a single-quoted 'x\' ends right after the
      // backslash.
      s.consumeUntil(c == u'"' ? Units(u"\"") : Units(u"'"), c == u'"');
      s.record(start, string);
    } else if (s.startsWith(u"---") || s.startsWith(u"...")) {
      // Three dashes must be tried before the single dash below, or they would never be seen as
      // one marker.
      s.pos += 3;
      s.record(start, meta);
    } else if (c == u'-') {
      ++s.pos;
      // A dash is a list marker only before a space, a line feed or the end of the text; the one
      // in "-b" gets no token.
      if (s.atEnd() || s.peek() == u' ' || s.peek() == u'\n') s.record(start, punct);
    } else if (isDigit(c)) {
      s.consumeNumber();
      s.record(start, number);
    } else if (isWordStart(c)) {
      s.consumeWhile(isWordUnit);
      // The colon must follow directly. As a dash is no word unit, "foo-bar:" gives a key token
      // for "bar" alone. The key test comes first, so "on:" is a key and not a literal.
      if (s.peek() == u':')
        s.record(start, prop);
      else if (isYamlLiteral(s.units.substr(start, s.pos - start)))
        s.record(start, number);
    } else {
      ++s.pos;
      if (c == u'&' || c == u'*' || c == u':' || c == u'>' || c == u'|') s.record(start, punct);
    }
  }
}

}  // namespace

QStringView rawValue(CodeTokenClass kind) {
  switch (kind) {
    case CodeTokenClass::keyword: return u"keyword";
    case CodeTokenClass::string: return u"string";
    case CodeTokenClass::comment: return u"comment";
    case CodeTokenClass::number: return u"number";
    case CodeTokenClass::type: return u"type";
    case CodeTokenClass::tag: return u"tag";
    case CodeTokenClass::attr: return u"attr";
    case CodeTokenClass::prop: return u"prop";
    // The one class whose text differs from its enumerator.
    case CodeTokenClass::funcName: return u"func";
    case CodeTokenClass::def: return u"def";
    case CodeTokenClass::punct: return u"punct";
    case CodeTokenClass::meta: return u"meta";
    case CodeTokenClass::invalid: return u"invalid";
  }
  return {};
}

std::vector<CodeToken> CodeTokenizer::tokenize(QStringView code, CodeLanguage language) {
  Scanner s{Units(code.utf16(), static_cast<size_t>(code.size())), 0, {}};
  switch (language) {
    case CodeLanguage::html:
    case CodeLanguage::xml: scanMarkup(s); break;
    case CodeLanguage::yaml: scanYaml(s); break;
    default: scanCLike(s, language); break;
  }
  // The tokens are a member and not a local variable, so without the move they would be copied.
  return std::move(s.tokens);
}

}  // namespace ostrel::shell
