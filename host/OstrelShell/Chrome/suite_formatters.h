// The shared date formatters of the journal views: one per way a date is shown,
// so every place that shows, say, a day header shows it alike.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

namespace ostrel::shell {

// A fixed date pattern in the Unicode notation ("EEE, MMM d"): field order and
// punctuation stay as written; names come from the default locale, the time
// from the local time zone.
class SuiteDateFormatter {
 public:
  // `pattern` must use only the fields qtDatePattern() knows.
  explicit SuiteDateFormatter(std::string_view pattern);

  QString format(const QDateTime& instant) const;
  const QString& qtPattern() const { return qtPattern_; }

 private:
  QString qtPattern_;
};

namespace SuiteFormatters {

const SuiteDateFormatter& timeHHmm();   // "HH:mm": 14:07
const SuiteDateFormatter& weekday();    // "EEEE": Thursday
const SuiteDateFormatter& longDate();   // "MMMM d, yyyy": March 5, 2026
const SuiteDateFormatter& dayHeader();  // "EEEE, MMMM d": Thursday, March 5
const SuiteDateFormatter& shortDay();   // "EEE, MMM d": Thu, Mar 5

// The Qt format of a Unicode date pattern: the one place where the two
// notations meet. None when the pattern holds a field this table lacks.
std::optional<QString> qtDatePattern(std::string_view pattern);

}  // namespace SuiteFormatters
}  // namespace ostrel::shell
