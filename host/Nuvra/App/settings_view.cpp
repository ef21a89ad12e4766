/*
 * Assembles the settings window from the shell's base window and two tabs of its own, both working
 * on the same preferences. In the Editor tab a click on the toggle writes the mode to the
 * preferences, and their change signal moves the toggle when the value changes elsewhere. The
 * window finds its tabs again by position, so the order in which they are handed to the base class
 * matters.
 */
#include "Nuvra/App/settings_view.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>

#include "Nuvra/App/quick_entry_settings.h"
#include "Nuvra/Views/composer.h"
#include "OstrelShell/Search/editor_mode_toggle.h"
#include "OstrelShell/Updater/update_settings_rows.h"

namespace nuvra {

using ostrel::shell::EditorModeToggle;
using ostrel::shell::MarkdownEditorMode;

namespace {

EditorSettings* makeEditorTab(ostrel::platform::Preferences& preferences) { return new EditorSettings(preferences); }

}  // namespace

std::optional<QUrl> webAddress(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QUrl url(text, QUrl::StrictMode);
  // A text without a scheme, such as "docs/page", is a valid but relative URL and gives none.
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  return url;
}

QString EditorSettings::explanation() {
  return QStringLiteral(
      "Visual renders headings + marks as you type; Source shows raw monospace markdown. A bold first line "
      "(**like this**) reads as a heading; #hashtags link to search.");
}

EditorSettings::EditorSettings(ostrel::platform::Preferences& preferences, QWidget* parent) : QWidget(parent) {
  const QList<EditorModeToggle::Segment> segments{
      {static_cast<int>(MarkdownEditorMode::visual), tr("Visual"), QStringLiteral("◉")},
      {static_cast<int>(MarkdownEditorMode::source), tr("Source"), QStringLiteral("</>")}};
  // The toggle works with plain numbers, so the enum is cast on the way in here and back again
  // when a segment is selected.
  toggle_ = new EditorModeToggle(segments, static_cast<int>(editorModeSetting(preferences)));
  toggle_->setAccessibleName(tr("Editor mode"));
  // Stores the mode's raw value and not the toggle's number, so the stored setting does not depend
  // on how the enum is numbered.
  connect(toggle_, &EditorModeToggle::selected, this, [&preferences](int id) {
    preferences.setValue(QLatin1String(kEditorModeKey),
                         ostrel::shell::rawValue(static_cast<MarkdownEditorMode>(id)).toString());
  });
  // Reads the mode again through editorModeSetting(), so the toggle starts and follows by one
  // rule, also for a stored value that names no mode.
  connect(&preferences, &ostrel::platform::Preferences::changed, this, [this, &preferences](const QString& key) {
    if (key == QLatin1String(kEditorModeKey)) toggle_->setSelection(static_cast<int>(editorModeSetting(preferences)));
  });

  auto* form = new QFormLayout(this);
  form->setContentsMargins(20, 20, 20, 20);
  form->addRow(tr("Editor mode"), toggle_);
  QLabel* text = ostrel::shell::mutedText(explanation(), 13);
  text->setObjectName(QStringLiteral("editorModeExplanation"));
  form->addRow(text);
}

// The base class must be built first, as the member initializers look into its tabs. General is
// tab 0, Editor 1 and Quick Entry 2; the casts are unchecked, so a tab put in before these would
// make both pointers wrong without an error.
SettingsView::SettingsView(ostrel::platform::Preferences& preferences, QSettings& defaults,
                           QuickEntryController& quickEntry, const ostrel::shell::AboutBuild& build,
                           std::optional<QUrl> source, ostrel::shell::SuiteUpdater* updater, QWidget* parent)
    : OstrelSettingsView(kAppName, kAbout, source,
                         QList<ostrel::shell::AboutRow>{{tr("Freeze window"), tr("24 hours (fixed)")}},
                         QList<ostrel::shell::AppTab>{{makeEditorTab(preferences), tr("Editor")},
                                                      {new QuickEntrySettings(quickEntry, preferences), tr("Quick Entry")}},
                         defaults, build, parent),
      editor_(static_cast<EditorSettings*>(tabs()->widget(1))),
      quickEntry_(static_cast<QuickEntrySettings*>(tabs()->widget(2))) {
  // Without an updater the About page simply gets no update rows.
  if (updater) ostrel::shell::addUpdateSettingsRows(*aboutForm(), *updater, preferences, QStringLiteral("nuvra"));
}

void SettingsView::showGeneral() { tabs()->setCurrentIndex(0); }

}  // namespace nuvra

#include "moc_settings_view.cpp"
