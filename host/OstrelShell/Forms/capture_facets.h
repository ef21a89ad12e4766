// The quick-capture facets of a capture text (due, defer, estimate, energy) as displayable values,
// and the ghost rail that hints at the facets a task text does not set yet.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

namespace ostrel::shell {

struct CaptureFacet {
  QString id;      // "due", "defer", "est" or "energy"
  QString marker;  // "!due", ">defer", "~estimate" or "*energy"
  QString value;   // the formatted value
  friend bool operator==(const CaptureFacet&, const CaptureFacet&) = default;
};

// The facets the core's quick-capture parser finds in `text` at `nowMs`, in the order due, defer,
// estimate, energy; each only when set.
QList<CaptureFacet> captureFacets(const QString& text, qint64 nowMs = QDateTime::currentMSecsSinceEpoch());

// The facets in one line, each by its id ("due Fri", "defer Mar 7", "~1h30m", "high energy"),
// joined with " · "; empty for a text without facets.
QString captureFacetSummary(const QString& text, qint64 nowMs = QDateTime::currentMSecsSinceEpoch());

struct GhostHint {
  QString sigil;  // "!"
  QString name;   // "due"
  friend bool operator==(const GhostHint&, const GhostHint&) = default;
};

struct GhostRailContent {
  QList<GhostHint> shown;
  std::optional<QString> leadingLabel;
  friend bool operator==(const GhostRailContent&, const GhostRailContent&) = default;
};

// The four hints in their order: !due, >defer, ~estimate, *energy.
const QList<GhostHint>& ghostMarkers();

// The rail under a task text: all four hints without a label for an empty text; otherwise the
// hints of the facets not set, led by "add"; none when all four are set.
std::optional<GhostRailContent> ghostRail(const QString& text, qint64 nowMs = QDateTime::currentMSecsSinceEpoch());

// A row of faint, dash-outlined facet hints after an optional upper-case label.
class GhostFacetRail : public QWidget {
  Q_OBJECT

 public:
  explicit GhostFacetRail(QWidget* parent = nullptr);

  const GhostRailContent& content() const { return content_; }
  void setContent(const GhostRailContent& content);

 private:
  GhostRailContent content_;
};

}  // namespace ostrel::shell
