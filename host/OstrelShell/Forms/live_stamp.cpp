#include "OstrelShell/Forms/live_stamp.h"

#include <QEvent>

#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

namespace {
constexpr qint64 kMinuteMs = 60'000;
}

LiveStamp::LiveStamp(ostrel::platform::NowMs now, QWidget* parent) : QLabel(parent), now_(std::move(now)) {
  setFont(FairglowType::mono(Fairglow::fsTiny));
  applyColor();
  setTextFormat(Qt::PlainText);
  minute_.setSingleShot(true);
  minute_.setTimerType(Qt::PreciseTimer);
  connect(&minute_, &QTimer::timeout, this, &LiveStamp::refresh);
  refresh();
}

QString LiveStamp::stampText(qint64 nowMs) {
  return QStringLiteral("Now · ") + SuiteFormatters::timeHHmm().format(QDateTime::fromMSecsSinceEpoch(nowMs));
}

void LiveStamp::refresh() {
  const qint64 nowMs = now_();
  setText(stampText(nowMs));
  // Wake just after the next boundary; a timer that fires a little early shows the same minute
  // again and waits for the rest.
  const qint64 intoMinute = ((nowMs % kMinuteMs) + kMinuteMs) % kMinuteMs;
  minute_.start(int(kMinuteMs - intoMinute));
}

void LiveStamp::applyColor() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(Fairglow::ColorName::fgFaint));
  setPalette(palette);
}

void LiveStamp::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyColor();  // the scheme changed
}

}  // namespace ostrel::shell

#include "moc_live_stamp.cpp"
