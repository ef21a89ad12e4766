// Settings ▸ General's update rows: "Update address", the user's own feed address (https, or http
// to a loopback address; anything else is refused with a message and not stored), and "Check for
// updates automatically".
#pragma once

#include <QString>

class QFormLayout;

namespace ostrel::platform {
class Preferences;
}

namespace ostrel::shell {

class SuiteUpdater;

// Adds the two rows to the end of `form` when `updater` supports updates; nothing otherwise. The
// address lives under feedURLKey(app). `updater` and `preferences` must outlive the form.
void addUpdateSettingsRows(QFormLayout& form, SuiteUpdater& updater, platform::Preferences& preferences,
                           const QString& app);

// "Not stored: …", shown under a refused address.
QString refusedAddressText();

}  // namespace ostrel::shell
