/*
 * Keeps a label and its dismiss button in step with one store at a time: text and visibility both
 * follow the store's problem, read once in setStore() and then brought by problemChanged.
 */
#include "Nuvra/Views/store_problem_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace nuvra {

StoreProblemBanner::StoreProblemBanner(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("storeProblemBanner"));
  setMovable(false);
  setFloatable(false);
  auto* content = new QWidget(this);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(8, 2, 8, 2);
  label_ = new QLabel(content);
  label_->setObjectName(QStringLiteral("storeProblemText"));
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  dismiss_ = new QToolButton(content);
  dismiss_->setText(tr("Dismiss"));
  row->addWidget(label_, 1);
  row->addWidget(dismiss_, 0, Qt::AlignVCenter);
  addWidget(content);
  connect(dismiss_, &QToolButton::clicked, this, [this] {
    // Null once the store is destroyed, as store_ is a QPointer. The banner is not hidden here but
    // when the store's signal brings an empty message.
    if (store_) store_->dismissProblem();
  });
  setVisible(false);
}

void StoreProblemBanner::setStore(JournalFace* store) {
  // Otherwise the store followed before would go on changing the text.
  disconnect(connection_);
  store_ = store;
  if (store) connection_ = connect(store, &JournalFace::problemChanged, this, &StoreProblemBanner::show);
  show(store ? store->problem() : QString());
}

QString StoreProblemBanner::text() const { return label_->text(); }

void StoreProblemBanner::show(const QString& message) {
  label_->setText(message);
  setVisible(!message.isEmpty());
}

}  // namespace nuvra

#include "moc_store_problem_banner.cpp"
