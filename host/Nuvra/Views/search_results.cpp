#include "Nuvra/Views/search_results.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"
#include "OstrelShell/Search/SnippetText.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
using Fairglow::ColorName;

namespace {

void setTextColor(QWidget* widget, ColorName name) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(name));
  widget->setPalette(palette);
  // Inside a button a label would otherwise take the button's text colour.
  widget->setForegroundRole(QPalette::WindowText);
}

QWidget* divider() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, Fairglow::color(ColorName::borderDivider));
  line->setPalette(palette);
  return line;
}

}  // namespace

QString searchStamp(qint64 ms) {
  // Quoted: the formatter reads unquoted literal text byte by byte.
  static const ostrel::shell::SuiteDateFormatter stamp("EEE d MMM '·' HH:mm");
  return stamp.format(QDateTime::fromMSecsSinceEpoch(ms));
}

SearchHitRow::SearchHitRow(const SearchHit& hit, QWidget* parent)
    : QAbstractButton(parent), stamp_(new QLabel), snippet_(new ostrel::shell::SnippetText(QString(), 17)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  stamp_->setFont(ostrel::shell::FairglowType::mono(12));
  setTextColor(stamp_, ColorName::fgFaint);
  layout->addWidget(stamp_);
  snippet_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  layout->addWidget(snippet_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setCursor(Qt::PointingHandCursor);
  setHit(hit);
}

void SearchHitRow::setHit(const SearchHit& hit) {
  hit_ = hit;
  stamp_->setText(searchStamp(hit.createdAtMs));
  snippet_->setSnippet(hit.snippet);
  setAccessibleName(stamp_->text());
}

void SearchHitRow::paintEvent(QPaintEvent*) {}  // the labels draw everything

SearchResults::SearchResults(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout), empty_(new QLabel(tr("No results"))), list_(new QWidget) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QFont font = empty_->font();
  font.setPixelSize(13);
  empty_->setFont(font);
  setTextColor(empty_, ColorName::fgFaint);
  outer->addWidget(empty_);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(12);
  list_->setLayout(layout_);
  outer->addWidget(list_);
  setHits({});
}

void SearchResults::setHits(const QList<SearchHit>& hits) {
  hits_ = hits;
  const qsizetype shown = hits_.size();
  for (qsizetype i = rows_.size(); i < shown; ++i) {
    auto* row = new SearchHitRow(hits_[i]);
    connect(row, &SearchHitRow::clicked, this, [this, row] { emit selected(row->hit()); });
    layout_->addWidget(row);
    layout_->addWidget(divider());
    rows_.append(row);
  }
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    SearchHitRow* row = rows_[i];
    if (i < shown) row->setHit(hits_[i]);
    row->setVisible(i < shown);
    layout_->itemAt(static_cast<int>(2 * i + 1))->widget()->setVisible(i < shown);
  }
  empty_->setVisible(hits_.isEmpty());
  list_->setVisible(!hits_.isEmpty());
}

QList<SearchHitRow*> SearchResults::rows() const { return rows_.first(hits_.size()); }

}  // namespace nuvra
