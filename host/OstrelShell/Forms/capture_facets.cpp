/*
 * Turns a capture text into displayable facets and draws hints for those it lacks. The text goes
 * through the core's parser, and both the one-line summary and the rail's content are built from
 * the resulting facet list. GhostFacetRail then shows that content, rebuilding its row of labels
 * only when the content differs from what it holds. The facet ids tie these steps together, so a
 * changed id has to be changed in each of them.
 */
#include "OstrelShell/Forms/capture_facets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStringList>

#include "OstrelBinding/ostrel_records.h"
#include "OstrelShell/Editor/capture_facet_format.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

using Fairglow::ColorName;

QList<CaptureFacet> captureFacets(const QString& text, qint64 nowMs) {
  // The view handed to the parser points into this array and owns nothing, so the array must stay
  // alive through the call.
  const QByteArray utf8 = text.toUtf8();
  const auto parsed = binding::records::parseCapture(std::string_view(utf8.constData(), utf8.size()), nowMs);
  QList<CaptureFacet> facets;
  // Each test is for presence, not for the value, so a stored 0 would still yield a facet.
  if (parsed.dueAtMs) facets.append({"due", "!due", CaptureFacetFormat::day(*parsed.dueAtMs, nowMs)});
  if (parsed.deferAtMs) facets.append({"defer", ">defer", CaptureFacetFormat::day(*parsed.deferAtMs, nowMs)});
  if (parsed.timeEstimateMinutes)
    facets.append({"est", "~estimate", CaptureFacetFormat::estimate(*parsed.timeEstimateMinutes)});
  if (parsed.energy) facets.append({"energy", "*energy", QString::fromStdString(*parsed.energy)});
  return facets;
}

// The last branch takes whatever id the first three don't match, so a new kind of facet would read
// as an energy until it gets its own branch.
QString captureFacetSummary(const QString& text, qint64 nowMs) {
  QStringList parts;
  for (const CaptureFacet& facet : captureFacets(text, nowMs)) {
    if (facet.id == u"due") parts.append(QStringLiteral("due ") + facet.value);
    else if (facet.id == u"defer") parts.append(QStringLiteral("defer ") + facet.value);
    else if (facet.id == u"est") parts.append(QStringLiteral("~") + facet.value);
    else parts.append(facet.value + QStringLiteral(" energy"));
  }
  return parts.join(QStringLiteral(" · "));
}

// Built on first use and kept for the rest of the program, so the returned reference stays valid.
// The order here is the order of the hints in the rail.
const QList<GhostHint>& ghostMarkers() {
  static const QList<GhostHint> markers{{"!", "due"}, {">", "defer"}, {"~", "estimate"}, {"*", "energy"}};
  return markers;
}

std::optional<GhostRailContent> ghostRail(const QString& text, qint64 nowMs) {
  // A text of spaces is not empty: it goes on to the parser and gets the "add" label.
  if (text.isEmpty()) return GhostRailContent{ghostMarkers(), std::nullopt};
  QSet<QString> set;
  for (const CaptureFacet& facet : captureFacets(text, nowMs)) set.insert(facet.id);
  GhostRailContent rail{{}, QStringLiteral("add")};
  for (const GhostHint& hint : ghostMarkers()) {
    // The estimate's facet id is shorter than its name.
    const QString key = hint.name == u"estimate" ? QStringLiteral("est") : hint.name;
    // With a due date and an energy set, the set holds "due" and "energy", leaving ">defer" and
    // "~estimate" to show.
    if (!set.contains(key)) rail.shown.append(hint);
  }
  if (rail.shown.isEmpty()) return std::nullopt;
  return rail;
}

namespace {

// A span in a token colour at an opacity; rich text takes the alpha through rgba().
QString colored(const QString& text, ColorName name, double opacity) {
  // The opacity scales the token's own alpha: 0.7 on an opaque colour gives 0.7, on a
  // half-transparent one 0.35. The text is escaped, since the ">" sigil would otherwise be read as
  // markup, and is filled in last so that a "%1" inside it is not replaced.
  const QColor color = Fairglow::color(name);
  return QStringLiteral("<span style=\"color:rgba(%1,%2,%3,%4)\">%5</span>")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alphaF() * opacity)
      .arg(text.toHtmlEscaped());
}

// One hint: the sigil in the accent colour and the name, in a dashed rounded outline.
class HintChip : public QLabel {
 public:
  HintChip(const GhostHint& hint, QWidget* parent) : QLabel(parent) {
    setObjectName(hint.name);
    setFont(FairglowType::mono(Fairglow::fsMeta));
    setTextFormat(Qt::RichText);
    setText(colored(hint.sigil, ColorName::accent, 0.7) + colored(hint.name, ColorName::fgFaint, 1));
    setContentsMargins(8, 1, 8, 1);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Fairglow::color(ColorName::borderStrong), 1);
    pen.setDashPattern({3, 2});
    painter.setPen(pen);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Fairglow::radiusSm, Fairglow::radiusSm);
    // The painter must end here because QLabel opens its own on the same widget.
    painter.end();
    QLabel::paintEvent(event);
  }
};

}  // namespace

GhostFacetRail::GhostFacetRail(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // This stretch stays the last item of the row for good; setContent counts on it.
  row->addStretch();
  setContent({ghostMarkers(), std::nullopt});
}

void GhostFacetRail::setContent(const GhostRailContent& content) {
  // A count of 1 means just the stretch is there, so a row not yet filled is not skipped on equal
  // content.
  if (content == content_ && layout()->count() > 1) return;
  content_ = content;
  QLayout* row = layout();
  // takeAt hands over the layout item but does not delete its widget, so both are deleted, the
  // widget first because it is reached through the item.
  while (row->count() > 1) {
    QLayoutItem* item = row->takeAt(0);
    delete item->widget();
    delete item;
  }
  // Counts the inserts so that they land in order ahead of the stretch: the label at 0 and the
  // first hint at 1, or the first hint at 0 without a label.
  int at = 0;
  auto* box = static_cast<QHBoxLayout*>(row);
  if (content.leadingLabel) {
    auto* label = new QLabel(content.leadingLabel->toUpper(), this);
    label->setObjectName(QStringLiteral("leadingLabel"));
    label->setFont(FairglowType::mono(Fairglow::fsTiny));
    QColor faint = Fairglow::color(ColorName::fgFaint);
    faint.setAlphaF(0.7);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, faint);
    label->setPalette(palette);
    box->insertWidget(at++, label, 0, Qt::AlignVCenter);
  }
  for (const GhostHint& hint : content.shown) box->insertWidget(at++, new HintChip(hint, this), 0, Qt::AlignVCenter);
}

}  // namespace ostrel::shell

#include "moc_capture_facets.cpp"
