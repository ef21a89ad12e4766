// The popover that edits a link's destination: a field under the link text, focused at once.
// Return or "Done" hands the text back; Escape or a click outside closes it and commits nothing.
// At most one is open: opening another closes the first without committing it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QFrame;
class QLineEdit;
class QWidget;

namespace ostrel::shell {

class LinkPopoverController : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~LinkPopoverController() override;

  // `anchor` in `view`'s coordinates; the popover opens below it.
  void show(const QString& url, const QRect& anchor, QWidget* view, std::function<void(const QString&)> onCommit);
  void close();
  QFrame* popover() const { return popover_; }
  QLineEdit* field() const;

 private:
  QPointer<QFrame> popover_;
};

}  // namespace ostrel::shell
