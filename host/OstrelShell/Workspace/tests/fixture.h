// A registry in memory, defaults in a temporary file and a window coordinator
// that is a plain list: what the controller and session tests share.
#pragma once

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "OstrelShell/Workspace/workspace_controller.h"
#include "printers.h"

namespace ostrel::workspace {

class FakeCoordinator final : public WorkspaceWindowCoordinator {
 public:
  struct Window {
    QString token, workspaceID;
  };
  QList<Window> windows;  // front-most first
  // Both lists record calls in order. Neither call changes windows, so a raise here does not bring
  // a window to the front.
  QStringList raised;
  QList<WorkspaceBinding> opened;

  QStringList openWindowTokens() override {
    QStringList tokens;
    for (const Window& w : windows) tokens.append(w.token);
    return tokens;
  }
  std::optional<QString> boundWorkspaceID(const QString& token) override {
    for (const Window& w : windows) {
      if (w.token == token) return w.workspaceID;
    }
    return std::nullopt;
  }
  void openWindow(const WorkspaceBinding& binding) override { opened.append(binding); }
  void raiseWindow(const QString& token) override { raised.append(token); }
};

class WorkspaceFixture : public testing::Test {
 protected:
  // Members are initialised in the order they are declared: now before the clock that reads it,
  // dir before the settings file inside it, and registry and defaults before the controller that
  // uses them.
  WorkspaceFixture()
      : registry(std::make_shared<WorkspaceRegistry>(std::make_unique<InMemoryRegistryStore>(),
                                                     [this] { return now; })),
        defaults(dir.path() + "/defaults.ini", QSettings::IniFormat),
        controller(registry, &defaults) {
    // These get the ids "travel" and "notes" and follow the built-in "default", an order the menu
    // tests count on.
    EXPECT_TRUE(registry->add("Travel").ok());
    EXPECT_TRUE(registry->add("Notes").ok());
  }

  // The lookup is dereferenced unchecked, so the id must be one the registry holds.
  WorkspaceBinding bindingOf(const QString& id) { return WorkspaceBinding{id, *registry->get(id)}; }
  void useCoordinator(QList<FakeCoordinator::Window> windows) {
    coordinator.windows = std::move(windows);
    controller.setCoordinator(&coordinator);
  }

  // The registry's clock, in milliseconds. A test changes it to give later openings a different
  // time.
  qint64 now = 1700000000000;
  QTemporaryDir dir;
  std::shared_ptr<WorkspaceRegistry> registry;
  QSettings defaults;
  // Declared before controller, so it outlives it.
  FakeCoordinator coordinator;
  WorkspaceController controller;
};

}  // namespace ostrel::workspace
