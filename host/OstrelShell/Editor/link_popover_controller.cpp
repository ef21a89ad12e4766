/*
 * Builds a popup frame by hand for each link edited and ties its life to the controller through
 * one QPointer. show() closes whatever is open, lays out the field and button, and connects both
 * to one commit closure that holds the caller's callback. The closure closes the frame before it
 * calls back, so the callback may open another popover.
 */
#include "OstrelShell/Editor/link_popover_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

LinkPopoverController::~LinkPopoverController() { close(); }

void LinkPopoverController::close() {
  if (!popover_) return;
  QFrame* open = popover_;
  // Cleared before the frame closes, so a call that comes back here during the close finds nothing
  // open and returns.
  popover_ = nullptr;
  open->close();
  open->deleteLater();
}

QLineEdit* LinkPopoverController::field() const {
  return popover_ ? popover_->findChild<QLineEdit*>() : nullptr;
}

void LinkPopoverController::show(const QString& url, const QRect& anchor, QWidget* view,
                                 std::function<void(const QString&)> onCommit) {
  close();
  auto* frame = new QFrame(view, Qt::Popup);
  // Escape or an outside click closes the frame without passing through close(); this attribute
  // then deletes it, and the QPointer turns null by itself.
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(6);
  auto* caption = new QLabel(u"Link URL"_qs, frame);
  caption->setFont(FairglowType::sans(11, QFont::Medium));
  QPalette muted = caption->palette();
  muted.setColor(QPalette::WindowText, Fairglow::color(Fairglow::ColorName::fgMuted));
  caption->setPalette(muted);
  column->addWidget(caption);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  auto* field = new QLineEdit(url, frame);
  field->setPlaceholderText(u"https://\u2026"_qs);
  field->setFont(FairglowType::sans(12));
  field->setFixedWidth(240);
  auto* done = new QPushButton(u"Done"_qs, frame);
  done->setAutoDefault(false);
  row->addWidget(field);
  row->addWidget(done);
  column->addLayout(row);

  // Commits once; the controller may be gone by then, the caller's callback still runs.
  auto commit = [controller = QPointer(this), frame, field, onCommit = std::move(onCommit)] {
    const QString text = field->text();
    // Deletion is deferred to the event loop, so this closure and its callback outlive the close.
    // A frame the controller no longer holds is closed directly.
    if (controller && controller->popover_ == frame) controller->close();
    else frame->close();
    if (onCommit) onCommit(text);
  };
  connect(field, &QLineEdit::returnPressed, frame, commit);
  connect(done, &QPushButton::clicked, frame, commit);

  frame->resize(320, 64);
  frame->adjustSize();
  const QPoint below = view->mapToGlobal(QPoint(anchor.left(), anchor.bottom() + 1));
  frame->move(below);
  popover_ = frame;
  frame->show();
  field->setFocus(Qt::PopupFocusReason);
  field->selectAll();
}

}  // namespace ostrel::shell

#include "moc_link_popover_controller.cpp"
