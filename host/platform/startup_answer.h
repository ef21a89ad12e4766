// What a launch answers when the application object cannot be made (a refused option or link, or
// that no display could be opened): without a display Qt stops the process there, with a fatal
// message and an abort. While a StartupAnswer lives, a fatal message prints the answer on standard
// error instead and ends the process with its status; Qt's other messages wait, and reach the
// handler before it when it ends, so an answer comes alone. Main thread; one at a time.
#pragma once

#include <QString>

namespace ostrel::platform {

class StartupAnswer {
 public:
  StartupAnswer(const QString& answer, int status);
  ~StartupAnswer();
  StartupAnswer(const StartupAnswer&) = delete;
  StartupAnswer& operator=(const StartupAnswer&) = delete;
};

}  // namespace ostrel::platform
