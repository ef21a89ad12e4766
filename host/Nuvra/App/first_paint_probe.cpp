#include "Nuvra/App/first_paint_probe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace nuvra {
namespace {

class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget& window, QString path) : QObject(&window), window_(&window), path_(std::move(path)) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && window_->windowHandle()) {
      window_->windowHandle()->installEventFilter(this);
    }
    if (event->type() == QEvent::Expose && !done_) {
      done_ = true;
      // Queued: by then the exposed window has been painted and flushed.
      QTimer::singleShot(0, this, [this] { capture(); });
    }
    return false;
  }

 private:
  void capture() {
    const qint64 paintedAt = QDateTime::currentMSecsSinceEpoch();
    const bool saved = window_ && window_->grab().save(path_);
    std::printf("first-paint-ms %lld\n", static_cast<long long>(paintedAt));
    std::fflush(stdout);
    QCoreApplication::exit(saved ? 0 : 1);
  }

  QPointer<QWidget> window_;
  QString path_;
  bool done_ = false;
};

}  // namespace

void watchFirstPaint(QWidget& window, const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(QLatin1String(kScreenshotArgument));
  if (at < 0 || at + 1 >= arguments.size()) return;
  new FirstPaint(window, arguments.at(at + 1));
}

}  // namespace nuvra
