#include "OstrelShell/Editor/image_ref.h"

#include <QRegularExpression>

namespace ostrel::shell {

std::optional<ImageRef> ImageRef::standalone(QStringView blockSource) {
  const QStringView trimmed = blockSource.trimmed();
  if (!trimmed.startsWith(u"![") || trimmed.contains(u'\n')) return std::nullopt;
  static const QRegularExpression pattern(
      QStringLiteral(R"(^!\[(?<alt>[^\]]*)\]\(\s*(?<src>[^()\s]+)(?:\s+"[^"]*")?\s*\)$)"));
  const QRegularExpressionMatch match = pattern.match(trimmed.toString());
  if (!match.hasMatch()) return std::nullopt;
  ImageRef ref{match.captured(u"alt"), match.captured(u"src")};
  if (ref.src.isEmpty()) return std::nullopt;
  return ref;
}

}  // namespace ostrel::shell
