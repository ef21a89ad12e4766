// The real program started as a user starts it, in a home and a runtime folder of the test's own:
// its settings and data go under that home, never the user's.
#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "program_path.h"

namespace nuvra::e2e {

struct ProgramHome {
  QTemporaryDir home;
  QTemporaryDir runtime;

  // True once both folders are there, the runtime folder for its owner alone, as the program
  // wants it.
  bool ready() const {
    return home.isValid() && runtime.isValid() &&
           QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.remove("XDG_CONFIG_HOME");
    environment.remove("XDG_DATA_HOME");
    return environment;
  }

  // The program started with `arguments` in `environment`.
  static std::unique_ptr<QProcess> start(const QStringList& arguments, const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->start(QString::fromStdString(besideProgram(NUVRA_BINARY)), arguments);
    return process;
  }
  std::unique_ptr<QProcess> start(const QStringList& arguments) const { return start(arguments, environment()); }
};

}  // namespace nuvra::e2e
