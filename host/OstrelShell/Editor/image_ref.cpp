/*
 * Recognises a block that is one markdown image by a single pattern match, and places its picture
 * under a folder by string work alone, without touching the disk. File URLs, absolute paths and
 * relative paths are each turned into a plain path first, then share one cleaning and prefix test.
 */
#include "OstrelShell/Editor/image_ref.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace ostrel::shell {

std::optional<ImageRef> ImageRef::standalone(QStringView blockSource) {
  const QStringView trimmed = blockSource.trimmed();
  if (!trimmed.startsWith(u"![") || trimmed.contains(u'\n')) return std::nullopt;
  // The source may hold no white space or parentheses, so `![a](b c.png)` does not match.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^!\[(?<alt>[^\]]*)\]\(\s*(?<src>[^()\s]+)(?:\s+"[^"]*")?\s*\)$)"));
  const QRegularExpressionMatch match = pattern.match(trimmed.toString());
  if (!match.hasMatch()) return std::nullopt;
  ImageRef ref{match.captured(u"alt"), match.captured(u"src")};
  if (ref.src.isEmpty()) return std::nullopt;
  return ref;
}

bool ImageRef::isRemote() const {
  const QString lower = src.toLower();
  return lower.startsWith(u"http://") || lower.startsWith(u"https://") || lower.startsWith(u"ftp://") ||
         lower.startsWith(u"//");
}

bool ImageRef::isDataUrl() const { return src.startsWith(u"data:", Qt::CaseInsensitive); }

std::optional<QString> ImageRef::confinedPath(const QString& baseFolder) const {
  if (isRemote() || isDataUrl() || baseFolder.isEmpty()) return std::nullopt;
  QString path;
  if (src.startsWith(u"file://", Qt::CaseInsensitive)) {
    const QUrl url(src, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) return std::nullopt;
    path = url.toLocalFile();
  } else if (src.startsWith(u'/')) {
    path = src;
  } else {
    const QString decoded = QUrl::fromPercentEncoding(src.toUtf8());
    path = baseFolder + u'/' + (decoded.isEmpty() ? src : decoded);
  }
  if (path.contains(QChar(0))) return std::nullopt;
  const QString base = QDir::cleanPath(baseFolder);
  const QString cleaned = QDir::cleanPath(path);
  // The closing slash keeps siblings out: with base `/notes`, `/notes2/a.png` fails, while
  // `/notes/x/../a.png` is cleaned first and gives `a.png`.
  const QString prefix = base.endsWith(u'/') ? base : base + u'/';
  if (!cleaned.startsWith(prefix) || cleaned.size() == prefix.size()) return std::nullopt;
  return cleaned.mid(prefix.size());
}

}  // namespace ostrel::shell
