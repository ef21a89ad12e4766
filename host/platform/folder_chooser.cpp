/*
 * Runs a Qt dialog limited to folders in its own nested event loop, so the completion is called on
 * the caller's stack.
 */
#include "platform/folder_chooser.h"

#include <QFileDialog>

namespace ostrel::platform {

void chooseFolder(const std::function<void(const QString& path)>& completion, QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Choose a folder to store your markdown files"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  // An accepted dialog without a usable path ends like a cancel.
  if (chosen.isEmpty() || chosen.first().isEmpty()) return;
  completion(chosen.first());
}

}  // namespace ostrel::platform
