/*
 * Translates Unicode date patterns into Qt format strings and holds the shared formatters built
 * from them. A SuiteDateFormatter translates its pattern once, in its constructor, and afterwards
 * only formats. The shared formatters are function-local statics, made on first use, so callers
 * may keep the references they return.
 */
#include "OstrelShell/Chrome/suite_formatters.h"

#include <QLocale>

#include <array>

namespace ostrel::shell {
namespace {

struct Field {
  char letter;
  int count;
  const char* qt;
};

// Unicode pattern fields and their Qt spelling.
constexpr std::array<Field, 17> kFields{{
    {'y', 4, "yyyy"}, {'y', 2, "yy"},
    {'M', 1, "M"}, {'M', 2, "MM"}, {'M', 3, "MMM"}, {'M', 4, "MMMM"},
    {'d', 1, "d"}, {'d', 2, "dd"},
    {'E', 1, "ddd"}, {'E', 2, "ddd"}, {'E', 3, "ddd"}, {'E', 4, "dddd"},
    {'H', 1, "H"}, {'H', 2, "HH"},
    {'m', 1, "m"}, {'m', 2, "mm"},
    {'s', 2, "ss"},
}};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

namespace SuiteFormatters {

// Walks the pattern from left to right, copying quoted text and punctuation and looking up each
// run of one letter. "EEE, MMM d" becomes "ddd, MMM d": EEE maps to ddd, while MMM and d keep
// their spelling. An empty pattern gives an empty string, which is a valid result and not a
// failure.
std::optional<QString> qtDatePattern(std::string_view pattern) {
  QString out;
  char lastQtLetter = 0;  // Qt reads adjacent runs of one letter as one field
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'') {  // quoted literal text: both notations quote alike
      const std::size_t end = pattern.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      // Both quotes are copied along with the text, so Qt also takes the letters between them
      // literally.
      out += QString::fromUtf8(pattern.substr(i, end - i + 1));
      lastQtLetter = 0;
      i = end + 1;
      continue;
    }
    if (!isLetter(c)) {  // the whole run at once, so a character of several bytes stays whole
      std::size_t end = i;
      while (end < pattern.size() && !isLetter(pattern[end]) && pattern[end] != '\'') ++end;
      out += QString::fromUtf8(pattern.substr(i, end - i));
      lastQtLetter = 0;
      i = end;
      continue;
    }
    std::size_t run = i;
    while (run < pattern.size() && pattern[run] == c) ++run;
    const int count = static_cast<int>(run - i);
    const Field* field = nullptr;
    for (const Field& f : kFields) {
      // Letter and length must both match: a single s or a run of five M has no entry and is
      // refused.
      if (f.letter == c && f.count == count) field = &f;
    }
    // Refuses "EEEd": the E run gives ddd, and a d right after it would make dddd, which Qt reads
    // as the full weekday name. Any text between the two fields resets lastQtLetter and makes them
    // acceptable.
    if (field == nullptr || field->qt[0] == lastQtLetter) return std::nullopt;
    out += QLatin1String(field->qt);
    lastQtLetter = field->qt[0];
    i = run;
  }
  return out;
}

const SuiteDateFormatter& timeHHmm() {
  static const SuiteDateFormatter formatter("HH:mm");
  return formatter;
}

const SuiteDateFormatter& weekday() {
  static const SuiteDateFormatter formatter("EEEE");
  return formatter;
}

const SuiteDateFormatter& longDate() {
  static const SuiteDateFormatter formatter("MMMM d, yyyy");
  return formatter;
}

const SuiteDateFormatter& dayHeader() {
  static const SuiteDateFormatter formatter("EEEE, MMMM d");
  return formatter;
}

const SuiteDateFormatter& shortDay() {
  static const SuiteDateFormatter formatter("EEE, MMM d");
  return formatter;
}

}  // namespace SuiteFormatters

SuiteDateFormatter::SuiteDateFormatter(std::string_view pattern) {
  std::optional<QString> qt = SuiteFormatters::qtDatePattern(pattern);
  // Patterns are constants of the program: an unknown field is a programming error.
  if (!qt) qFatal("unsupported date pattern: %.*s", int(pattern.size()), pattern.data());
  qtPattern_ = *qt;
}

// QLocale() is built at each call, so a change of the default locale also reaches formatters that
// already exist.
QString SuiteDateFormatter::format(const QDateTime& instant) const {
  return QLocale().toString(instant.toLocalTime(), qtPattern_);
}

}  // namespace ostrel::shell
