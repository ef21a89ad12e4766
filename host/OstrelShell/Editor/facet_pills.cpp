/*
 * Swaps facet tokens in a text document for single object characters drawn as pills, and
 * translates text and offsets back. Planning resolves candidate tokens to labels away from the
 * selection; insertion then replaces each with one character whose format carries the raw token
 * and a finished image. That format is where the token survives, so reading the source, mapping
 * offsets and reverting all start by collecting the pills from the document. The painter must be
 * registered on the document's layout for the pills to be drawn.
 */
#include "OstrelShell/Editor/facet_pills.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextObjectInterface>
#include <algorithm>
#include <cmath>

#include "OstrelBinding/ostrel_records.h"
#include "OstrelShell/Editor/capture_facet_format.h"
#include "OstrelShell/Editor/markdown_editor_palette.h"
#include "OstrelShell/Editor/markdown_highlighter.h"
#include "OstrelShell/Editor/quiet_edit.h"

namespace ostrel::shell {

namespace Palette = MarkdownEditorPalette;
using Fairglow::ColorName;

// The first character picks both the marker and the one parsed field that may supply the value. A
// token that parses to some other field gives no label, and neither does a lone sigil.
std::optional<FacetLabel> FacetLabelResolver::resolve(QStringView token, qint64 nowMs) {
  if (token.size() < 2) return std::nullopt;
  const QChar sigil = token.front();
  QString marker;
  switch (sigil.unicode()) {
    case u'!': marker = QStringLiteral("due"); break;
    case u'>': marker = QStringLiteral("defer"); break;
    case u'~': marker = QStringLiteral("estimate"); break;
    case u'*': marker = QStringLiteral("energy"); break;
    default: return std::nullopt;
  }
  // Held in a named variable because the parser gets a view into these bytes.
  const QByteArray utf8 = token.toUtf8();
  const auto parsed = binding::records::parseCapture(std::string_view(utf8.constData(), utf8.size()), nowMs);
  std::optional<QString> value;
  switch (sigil.unicode()) {
    case u'!':
      if (parsed.dueAtMs) value = CaptureFacetFormat::day(*parsed.dueAtMs, nowMs);
      break;
    case u'>':
      if (parsed.deferAtMs) value = CaptureFacetFormat::day(*parsed.deferAtMs, nowMs);
      break;
    case u'~':
      if (parsed.timeEstimateMinutes) value = CaptureFacetFormat::estimate(*parsed.timeEstimateMinutes);
      break;
    default:
      if (parsed.energy) value = QString::fromStdString(*parsed.energy);
      break;
  }
  if (!value) return std::nullopt;
  return FacetLabel{sigil, marker, *value};
}

namespace {

// A due label for Friday reads "!due Fri", the same text the pill shows.
QString description(const FacetLabel& label) {
  return label.sigil + label.marker + u' ' + label.value;
}

// Draws the pill image of a pill character in its place.
class FacetPillPainter final : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  using QObject::QObject;

  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
    // The pixel size divided by the device ratio: an image 120 pixels wide at ratio 2 takes 60
    // units of the line.
    return format.property(facetPillImageProperty).value<QImage>().deviceIndependentSize();
  }
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
    painter->drawImage(rect, format.property(facetPillImageProperty).value<QImage>());
  }
};

}  // namespace

// Draws the label once into an image, so that painting the document later only copies it. Sigil
// and marker are drawn fainter than the value, hence the split into head and tail.
QImage FacetPillSubstitution::pillImage(const FacetLabel& label, Fairglow::Scheme scheme) {
  const QFont& font = Palette::codeFont();
  const QFontMetricsF metrics(font);
  const QString head = label.sigil + label.marker;
  const QString tail = u' ' + label.value;
  // The extra 8 and 2 are margins of 4 at each side and 1 above and below; the text origin further
  // down relies on the same numbers.
  const QSizeF size(std::ceil(metrics.horizontalAdvance(head + tail)) + 8, std::ceil(metrics.height()) + 2);
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  // Allocated in device pixels: 61 by 18 units at ratio 2 make 122 by 36 pixels. Setting the ratio
  // on the image lets the painter go on working in units.
  QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  // A new QImage has undefined contents, which would show through around the rounded corners.
  image.fill(Qt::transparent);

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // A one-unit pen is centred on its path, so half a unit of inset keeps the whole stroke inside
  // the image.
  shape.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  painter.fillPath(shape, Fairglow::color(ColorName::accentTint, scheme));
  painter.setPen(QPen(Fairglow::color(ColorName::accentSoft, scheme), 1));
  painter.drawPath(shape);

  painter.setFont(font);
  // drawText() takes the baseline, so the ascent is added to the top margin.
  const QPointF origin(4, 1 + metrics.ascent());
  QColor faded = Fairglow::color(ColorName::accent, scheme);
  faded.setAlphaF(0.65f);
  painter.setPen(faded);
  painter.drawText(origin, head);
  painter.setPen(Fairglow::color(ColorName::accent, scheme));
  painter.drawText(origin + QPointF(metrics.horizontalAdvance(head), 0), tail);
  return image;
}

QTextCharFormat FacetPillSubstitution::pillFormat(const QString& token, const FacetLabel& label,
                                                  Fairglow::Scheme scheme) {
  QTextCharFormat format;
  format.setObjectType(facetPillObjectType);
  format.setFont(Palette::codeFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
  // Centred on the code face's line rather than sitting on the baseline.
  format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
  // Once the pill is inserted, this property is what rawSource() and revertSubstitutions() restore
  // the token from; a format change that drops it loses that text.
  format.setProperty(facetRawTokenProperty, token);
  format.setProperty(facetPillImageProperty, pillImage(label, scheme));
  // Qt has no accessibility text for an inline object; the tool tip carries the description.
  format.setToolTip(description(label));
  return format;
}

void FacetPillSubstitution::registerPainter(QTextDocument& document) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  // Makes repeated calls harmless. The painter is a child of the layout and dies with it, so a
  // document given a new layout must be registered again.
  if (layout->handlerForObject(facetPillObjectType)) return;
  layout->registerHandler(facetPillObjectType, new FacetPillPainter(layout));
}

// Text must be the document's raw text, because an index in it is used directly as a document
// position. The result is in ascending order, which the offset and source conversions rely on.
std::vector<FacetPillSubstitution::PillChar> FacetPillSubstitution::pillChars(const QTextDocument& document,
                                                                              QStringView text) {
  std::vector<PillChar> found;
  // Read from the block's fragments: a cursor placed there would lay the block out.
  QTextBlock block;
  for (qsizetype at = text.indexOf(QChar::ObjectReplacementCharacter); at >= 0;
       at = text.indexOf(QChar::ObjectReplacementCharacter, at + 1)) {
    // Neighbouring pills often share a block, so the last one found is kept until a position falls
    // outside it.
    if (!block.isValid() || !block.contains(int(at))) block = document.findBlock(int(at));
    QTextCharFormat format;
    qsizetype fragmentStart = block.position();  // fragments follow each other without gaps
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (at < fragmentStart + fragment.length()) {
        format = fragment.charFormat();
        break;
      }
      fragmentStart += fragment.length();
    }
    // An object character that is not one of these pills is still listed, with an empty token, and
    // so contributes nothing to the raw source.
    PillChar pill{at, {}, {}};
    if (format.objectType() == facetPillObjectType &&
        format.property(facetRawTokenProperty).typeId() == QMetaType::QString) {
      pill.token = format.property(facetRawTokenProperty).toString();
      pill.description = format.toolTip();
    }
    found.push_back(std::move(pill));
  }
  return found;
}

std::vector<FacetPillSubstitution::PillChar> FacetPillSubstitution::pillChars(const QTextDocument& document) {
  return pillChars(document, document.toRawText());
}

// Copies the text between pills and puts each token in place of its character: "a", a pill for
// "!fri", "b" becomes "a!frib". The pills must be sorted and belong to this text.
QString FacetPillSubstitution::rawSource(QStringView text, const std::vector<PillChar>& pills) {
  QString raw;
  raw.reserve(text.size());
  qsizetype from = 0;
  for (const auto& pill : pills) {
    raw.append(text.sliced(from, pill.position - from));
    raw.append(pill.token);
    from = pill.position + 1;
  }
  raw.append(text.sliced(from));
  // toRawText() separates paragraphs with U+2029. The replacement is one unit for one, so offsets
  // stay valid.
  raw.replace(QChar::ParagraphSeparator, u'\n');
  return raw;
}

// Each pill wholly before the offset adds its token's length less the one character it occupies.
// With a 4-unit token at 5, storage 5 stays 5 and storage 6 becomes 9.
qsizetype FacetPillSubstitution::rawOffset(qsizetype storageOffset, const std::vector<PillChar>& pills) {
  qsizetype raw = std::max<qsizetype>(storageOffset, 0);
  for (const auto& pill : pills) {
    if (pill.position >= storageOffset) break;
    raw += pill.token.size() - 1;
  }
  return raw;
}

// The inverse of rawOffset(), except that raw offsets inside a token have no place of their own.
// With a 4-unit token at 5, raw 5 stays 5, raw 6 to 8 all land on 6, just after the pill, and raw
// 9 gives 9 - 3 = 6.
qsizetype FacetPillSubstitution::storageOffset(qsizetype rawOffset, const std::vector<PillChar>& pills,
                                               qsizetype length) {
  qsizetype shift = 0;  // raw minus storage, before the pill at hand
  for (const auto& pill : pills) {
    // Pill positions count in storage, so the shift gathered from earlier pills is added before
    // comparing with a raw offset.
    const qsizetype rawStart = pill.position + shift;
    if (rawOffset <= rawStart) break;
    if (rawOffset < rawStart + pill.token.size()) return pill.position + 1;  // inside: after the pill
    shift += pill.token.size() - 1;
  }
  return std::clamp<qsizetype>(rawOffset - shift, 0, length);
}

// ---- The pill members of MarkdownHighlighter --------------------------------------------------

QString MarkdownHighlighter::rawSource(const QTextDocument& document) {
  const QString text = document.toRawText();
  return FacetPillSubstitution::rawSource(text, FacetPillSubstitution::pillChars(document, text));
}

qsizetype MarkdownHighlighter::rawOffset(qsizetype storageOffset, const QTextDocument& document) {
  return FacetPillSubstitution::rawOffset(storageOffset, FacetPillSubstitution::pillChars(document));
}

qsizetype MarkdownHighlighter::storageOffset(qsizetype rawOffset, const QTextDocument& document) {
  // characterCount() includes the final paragraph separator; one less is the last position a
  // cursor can take.
  return FacetPillSubstitution::storageOffset(rawOffset, FacetPillSubstitution::pillChars(document),
                                              document.characterCount() - 1);
}

QString MarkdownHighlighter::revertSubstitutions(QTextDocument& document) {
  const auto pills = FacetPillSubstitution::pillChars(document);
  if (!pills.empty()) {
    const QuietEdit edit(document);
    QTextCursor cursor(&document);
    // Last first, since a token is usually longer than the one character it replaces and would
    // move the pills after it.
    for (auto it = pills.rbegin(); it != pills.rend(); ++it) {
      cursor.setPosition(int(it->position));
      cursor.setPosition(int(it->position + 1), QTextCursor::KeepAnchor);
      // The empty format matters: text inserted with the pill's own format would keep its object
      // type and image.
      cursor.insertText(it->token, QTextCharFormat());
    }
  }
  return rawSource(document);
}

std::vector<MarkdownHighlighter::PlannedPill> MarkdownHighlighter::planPills(
    const std::vector<Utf16Range>& candidates, Utf16Range selection, QStringView source, qint64 nowMs) {
  std::vector<PlannedPill> planned;
  // A label depends on the token and the time only: a token met again is not parsed again.
  QHash<QString, std::optional<FacetLabel>> resolved;
  for (const auto& range : candidates) {
    // Ranges that do not fit the current text are skipped, which also keeps sliced() within its
    // bounds.
    if (range.location < 0 || range.end() > source.size()) continue;
    // A token being edited stays as text. A caret counts when it touches either edge, a selection
    // only when it overlaps: for a token at 5..9 a caret at 9 blocks the pill, a selection 9..12
    // does not.
    if (selection.length > 0 ? range.location < selection.end() && selection.location < range.end()
                             : range.location <= selection.location && selection.location <= range.end())
      continue;
    const QString token = source.sliced(range.location, range.length).toString();
    auto found = resolved.find(token);
    // A failed parse is stored too, as an empty optional, so repeated tokens that give no label
    // are also parsed once.
    if (found == resolved.end()) found = resolved.insert(token, FacetLabelResolver::resolve(token, nowMs));
    if (*found) planned.push_back({range, token, **found});
  }
  // insertPills() walks the plan backwards and counts on ascending positions.
  std::sort(planned.begin(), planned.end(),
            [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
  return planned;
}

void MarkdownHighlighter::substituteFacetPills(const std::vector<Utf16Range>& candidates, Utf16Range selection,
                                               QTextDocument& document, Fairglow::Scheme scheme, qint64 nowMs) {
  // Candidates and selection count in the document's present text, where an existing pill is one
  // character, not in the raw source.
  insertPills(planPills(candidates, selection, document.toRawText(), nowMs), document, scheme);
}

void MarkdownHighlighter::insertPills(const std::vector<PlannedPill>& planned, QTextDocument& document,
                                      Fairglow::Scheme scheme) {
  // Returns before the edit is opened, so an empty plan leaves the document untouched.
  if (planned.empty()) return;
  const QuietEdit edit(document);
  QTextCursor cursor(&document);
  // Last first, so each replacement leaves the ranges still to come where they were.
  for (auto it = planned.rbegin(); it != planned.rend(); ++it) {
    cursor.setPosition(int(it->range.location));
    cursor.setPosition(int(it->range.end()), QTextCursor::KeepAnchor);
    // Qt asks the registered object handler to draw this particular character, so no other one
    // would show the image.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      FacetPillSubstitution::pillFormat(it->token, it->label, scheme));
  }
}

}  // namespace ostrel::shell

#include "facet_pills.moc"
