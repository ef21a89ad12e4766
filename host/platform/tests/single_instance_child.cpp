// A launch in a process of its own: claims the instance under argv[1] with the command argv[2].
// It prints "serving" and answers requests for argv[3] ms, or prints "handed <ok> <message>".
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "platform/single_instance.h"

using namespace ostrel::platform;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) return 64;
  SingleInstance instance(QString::fromLocal8Bit(argv[1]));
  const SingleInstance::Claim claim = instance.claim({QString::fromLocal8Bit(argv[2]), {}, {}});
  if (claim.outcome == SingleInstance::Outcome::handedOver) {
    std::printf("handed %d %s\n", claim.reply.ok ? 1 : 0, qPrintable(claim.reply.message));
    return 0;
  }
  if (claim.outcome == SingleInstance::Outcome::unavailable) return 1;
  std::printf("serving\n");
  std::fflush(stdout);
  instance.setHandler([](const InstanceRequest& request) { return InstanceReply{true, "child " + request.command}; });
  QTimer::singleShot(QString::fromLocal8Bit(argv[3]).toInt(), &app, &QCoreApplication::quit);
  return app.exec();
}
