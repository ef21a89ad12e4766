#include "platform/startup_answer.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace ostrel::platform {

namespace {

struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};

struct Answering {
  QByteArray answer;  // the line, as the terminal reads it
  int status;
  QList<HeldMessage> held;
};

QtMessageHandler handlerBefore = nullptr;
std::optional<Answering> answering;
std::mutex answeringMutex;  // Qt's threads may log while the application object is made

void answerOrHold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  std::unique_lock lock(answeringMutex);
  if (!answering) {  // a message of another thread that came as the answer ended
    lock.unlock();
    handlerBefore(type, context, text);
    return;
  }
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", answering->answer.constData());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(answering->status);
  }
  answering->held.append({type, context.category, text});
}

}  // namespace

StartupAnswer::StartupAnswer(const QString& answer, int status) {
  answering.emplace(Answering{answer.toLocal8Bit(), status, {}});
  handlerBefore = qInstallMessageHandler(answerOrHold);
}

StartupAnswer::~StartupAnswer() {
  qInstallMessageHandler(handlerBefore);
  const std::lock_guard lock(answeringMutex);
  for (const HeldMessage& message : answering->held) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    handlerBefore(message.type, context, message.text);
  }
  answering.reset();
}

}  // namespace ostrel::platform
