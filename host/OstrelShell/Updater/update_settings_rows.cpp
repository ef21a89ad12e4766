/*
 * Builds the update rows and ties each widget to the place its value lives. An accepted address
 * goes to the preferences under feedURLKey(), where FeedUpdater looks for it, while the check box
 * goes through the updater. Changes take effect when the edit ends or the box toggles; there is no
 * separate step to apply them.
 */
#include "OstrelShell/Updater/update_settings_rows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "OstrelShell/Updater/feed_updater.h"
#include "platform/feed_fetch.h"
#include "platform/preferences.h"

namespace ostrel::shell {

namespace {

QLineEdit* addressField(QFormLayout& form, platform::Preferences& preferences, const QString& key, QLabel& problem) {
  auto* field = new QLineEdit(preferences.value(key).toString());
  field->setObjectName(QStringLiteral("bwUpdateAddress"));
  field->setPlaceholderText(QStringLiteral("https://"));
  field->setClearButtonEnabled(true);
  QObject::connect(field, &QLineEdit::editingFinished, field, [field, &form, &preferences, key, &problem] {
    const QString text = field->text().trimmed();
    // Strict parsing keeps QUrl from repairing a mistyped address into one that passes.
    const bool allowed = text.isEmpty() || platform::isAllowedFeedAddress(QUrl(text, QUrl::StrictMode));
    form.setRowVisible(&problem, !allowed);
    // The refused text stays in the field for correction, while the setting keeps its last
    // accepted value.
    if (!allowed) return;
    // Removing the key returns the updater to the channel's feed.
    if (text.isEmpty()) preferences.remove(key);
    else preferences.setValue(key, text);
  });
  return field;
}

}  // namespace

QString refusedAddressText() {
  return QStringLiteral("Not stored: the address must start with https:// (http:// only to this computer, such as "
                        "127.0.0.1).");
}

void addUpdateSettingsRows(QFormLayout& form, SuiteUpdater& updater, platform::Preferences& preferences,
                           const QString& app) {
  if (!updater.supportsUpdates()) return;
  auto* problem = new QLabel(refusedAddressText());
  problem->setObjectName(QStringLiteral("bwUpdateAddressProblem"));
  problem->setWordWrap(true);
  form.addRow(QObject::tr("Update address"), addressField(form, preferences, feedURLKey(app), *problem));
  form.addRow(QString(), problem);
  form.setRowVisible(problem, false);

  auto* automatic = new QCheckBox(QObject::tr("Check for updates automatically"));
  automatic->setObjectName(QStringLiteral("bwUpdateAutomatic"));
  // Set before connecting, so showing the current state does not write it back.
  automatic->setChecked(updater.automaticChecksEnabled());
  QObject::connect(automatic, &QCheckBox::toggled, automatic,
                   [&updater](bool on) { updater.setAutomaticChecksEnabled(on); });
  form.addRow(automatic);
}

}  // namespace ostrel::shell
