// Writes a journal's day files: `days` local days ending yesterday, `perDay` entries each, as
// <folder>/Journal/YYYY/MM/YYYYMMDD_log.md in the local time zone, in the app's own form (newest
// entry first, times with their offset, the day's newest time as generated_at), so that the app
// takes them in without rewriting them. Entry ids are derived from the day and index, so two runs
// write the same files (apart from the times, which follow today).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QUuid>

#include <cstdio>
#include <string>

#include "markdown/dayfile.h"
#include "markdown/derive.h"
#include "markdown/local_time.h"
#include "markdown/rev.h"

namespace {

const char* const kWords[] = {"coffee", "standup", "review", "walk", "reading", "call", "lunch",
                              "notes", "draft", "errand", "planning", "idea"};
const char* const kTags[] = {"work", "home", "health", "books", "ideas"};

// Local time with its offset spelled out as the app writes it ("+00:00", never "Z").
std::string rfc3339(const QDateTime& t) {
  return ostrel::markdown::to_local_iso(t.toMSecsSinceEpoch(), t.offsetFromUtc() / 60);
}

std::string body(int day, int index) {
  std::string text = "Did some ";
  for (int w = 0; w < 6; ++w) text += std::string(kWords[(day * 7 + index * 3 + w) % 12]) + " ";
  text += "then wrote it down. #" + std::string(kTags[(day + index) % 5]);
  if (index % 3 == 0) text += "\n\n- one thing\n- another thing";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <folder> <days> <entries-per-day>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const int days = std::atoi(argv[2]);
  const int perDay = std::atoi(argv[3]);
  const QDate today = QDate::currentDate();
  for (int d = 1; d <= days; ++d) {
    const QDate date = today.addDays(-d);
    ostrel::markdown::SerializeDayFileInput input;
    input.date = date.toString(Qt::ISODate).toStdString();
    for (int i = perDay - 1; i >= 0; --i) {
      // Spread over the waking hours, 08:00 onwards.
      const QDateTime created = date.startOfDay().addSecs(8 * 3600 + qint64(i) * 14 * 3600 / perDay);
      // Checked: an entry on another day would change the shape the benchmarks measure.
      if (created.date() != date) {
        std::fprintf(stderr, "entry %d of %s falls on %s\n", i, qPrintable(date.toString(Qt::ISODate)),
                     qPrintable(created.date().toString(Qt::ISODate)));
        return 1;
      }
      const QByteArray seed = QByteArray::number(d) + '-' + QByteArray::number(i);
      const std::string id =
          QUuid::createUuidV5(QUuid(), seed).toString(QUuid::WithoutBraces).toLower().toStdString();
      const std::string text = body(d, i);
      const std::string at = rfc3339(created);
      if (input.generated_at.empty()) input.generated_at = at;  // the newest entry comes first
      auto rev = ostrel::markdown::compute_rev({id, at, text});
      if (!rev) return 1;
      input.blocks.push_back({id, at, at, *rev, std::nullopt, ostrel::markdown::extract_hashtags(text), text});
    }
    const QString path = folder + date.toString(QStringLiteral("'/Journal/'yyyy'/'MM'/'yyyyMMdd'_log.md'"));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    const std::string text = ostrel::markdown::serialize_day_file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
