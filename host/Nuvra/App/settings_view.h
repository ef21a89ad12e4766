// The application's settings window: the shell's window with Nuvra's name, description and
// source address, the fixed freeze window on the About page, the "Editor" tab, whose toggle
// picks the composers' editor mode ("nuvra.editorMode"; every open composer follows at once), and
// the "Quick Entry" tab with the global hot key.
#pragma once

#include <QSettings>
#include <QWidget>

#include <optional>

#include "OstrelShell/Chrome/ostrel_settings_view.h"
#include "platform/preferences.h"

namespace ostrel::shell {
class EditorModeToggle;
class SuiteUpdater;
}

namespace nuvra {

class QuickEntryController;
class QuickEntrySettings;

// An address the build was given as a URL; none when it was given none or no absolute URL.
std::optional<QUrl> webAddress(const QString& text);

// The Editor tab: the editor-mode toggle and what the two modes do. It reads and writes
// "nuvra.editorMode"; a stored value of neither mode shows Visual and stays until a click.
class EditorSettings : public QWidget {
  Q_OBJECT

 public:
  // The toggle's ids are MarkdownEditorMode values. `preferences` must outlive the tab.
  explicit EditorSettings(ostrel::platform::Preferences& preferences, QWidget* parent = nullptr);

  ostrel::shell::EditorModeToggle* toggle() const { return toggle_; }

  // "Visual renders headings + marks as you type; …".
  static QString explanation();

 private:
  ostrel::shell::EditorModeToggle* toggle_;
};

class SettingsView : public ostrel::shell::OstrelSettingsView {
  Q_OBJECT

 public:
  static inline const QString kAppName = QStringLiteral("Brackwheel Nuvra");
  static inline const QString kAbout = QStringLiteral("A single-user, local-first journal for interstitial journaling.");

  // `preferences`, `defaults` (the appearance override's store), `quickEntry` and `updater` must
  // outlive the window. An updater that offers updates adds its rows to the end of the About page.
  SettingsView(ostrel::platform::Preferences& preferences, QSettings& defaults, QuickEntryController& quickEntry,
               const ostrel::shell::AboutBuild& build = {}, std::optional<QUrl> source = webAddress(ostrel::platform::buildAddresses().sourceURL),
               ostrel::shell::SuiteUpdater* updater = nullptr, QWidget* parent = nullptr);

  EditorSettings* editorSettings() const { return editor_; }
  QuickEntrySettings* quickEntrySettings() const { return quickEntry_; }
  // Shows the "General" tab.
  void showGeneral();

 private:
  EditorSettings* editor_;
  QuickEntrySettings* quickEntry_;
};

}  // namespace nuvra
