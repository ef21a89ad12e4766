// A block that is only a markdown image: its alt text and destination.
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

  friend bool operator==(const ImageRef&, const ImageRef&) = default;
};

}  // namespace ostrel::shell
