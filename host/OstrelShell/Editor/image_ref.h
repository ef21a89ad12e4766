// A block that is only a markdown image: its alt text and destination, and where a local one lies.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace ostrel::shell {

struct ImageRef {
  QString alt;  // may be empty
  QString src;  // never empty

  // The image of a block that is one image and nothing else (an optional quoted title is dropped);
  // none for anything else.
  static std::optional<ImageRef> standalone(QStringView blockSource);

  // http, https, ftp or a scheme-relative "//" source: never fetched.
  bool isRemote() const;
  bool isDataUrl() const;
  // The picture's path relative to `baseFolder` when it lies strictly inside it, judged on the path
  // as written with its ".." resolved; none for a remote or data source and anything outside.
  // Symbolic links are left to the reader, which follows none.
  std::optional<QString> confinedPath(const QString& baseFolder) const;
  // The alt text, or the source when there is none.
  QString label() const { return alt.isEmpty() ? src : alt; }

  friend bool operator==(const ImageRef&, const ImageRef&) = default;
};

}  // namespace ostrel::shell
