// Asks the user for a folder.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ostrel::platform {

// Shows a modal folder chooser (accept button "Choose") and, when the user accepts a folder,
// calls `completion` with its path before returning; on cancel nothing is called.
void chooseFolder(const std::function<void(const QString& path)>& completion, QWidget* parent = nullptr);

}  // namespace ostrel::platform
