// File operations confined to a folder.
//
// Each function takes a canonical root folder and a path of plain components below it ("a/b.md": no
// empty, "." or ".." component) and opens every component below the root without following symbolic
// links, so a link swapped in after the path was checked cannot lead outside the root.
// Results are errno values, 0 for success.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace ostrel::shell {

// Called with the absolute path of each item an operation is about to create or remove.
using BeforeTouch = std::function<void(const QString& absolutePath)>;

// The whole content of a regular file; nothing on any failure.
std::optional<QByteArray> readConfined(const QString& root, const QString& relative);

// Makes the missing parent folders, then replaces the file atomically: a hidden temporary file in
// the same folder is written, synced and renamed over the target, and the folder is synced.
int writeConfined(const QString& root, const QString& relative, const QByteArray& data, const BeforeTouch& before);

// Removes a file, or a folder with everything in it. An item that does not exist is not an error.
int removeConfined(const QString& root, const QString& relative, const BeforeTouch& before);

// Whether the target may be replaced or removed, judged from what it holds now: the content of the
// regular file there, or none when there is none (nothing, or an item of another kind).
using Expectation = std::function<bool(const std::optional<QByteArray>& content)>;

// The result of a checked operation: an errno value (0 for success), or `changed` when the target
// did not meet the expectation, in which case it was left as it was.
struct CheckedResult {
  int err = 0;
  bool changed = false;
};

// As writeConfined, but the target is replaced only while it meets `expected`.
CheckedResult writeConfinedIf(const QString& root, const QString& relative, const QByteArray& data,
                              const Expectation& expected, const BeforeTouch& before);

// Removes a regular file only while it meets `expected`; when there is no regular file, nothing is
// removed and the result is `expected` of none.
CheckedResult removeConfinedIf(const QString& root, const QString& relative, const Expectation& expected,
                               const BeforeTouch& before);

}  // namespace ostrel::shell
