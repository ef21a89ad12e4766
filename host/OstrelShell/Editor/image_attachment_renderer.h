// The pictures of image blocks: read only from inside the editor's image folder or from a Base64
// data URL, never fetched from anywhere else.
//
// A picture's header is read at once, so its line has its final height from the first layout; the
// decoding runs on a worker thread and `pictureReady` says when it lands. Decoded pictures are kept
// at display size in a bounded cache; the whole cache goes when the folder changes. Anything that
// cannot be shown (missing, empty, corrupt, too large, not a raster picture, outside the folder,
// remote) is `unavailable` and drawn as a chip. Main thread only.
#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <list>
#include <optional>

#include "OstrelShell/Editor/image_ref.h"

namespace ostrel::shell {

class ImageAttachmentRenderer : public QObject {
  Q_OBJECT

 public:
  static constexpr double maxWidth = 688;
  static constexpr qint64 maxBytes = qint64{32} * 1024 * 1024;
  static constexpr qint64 maxPixels = qint64{64} * 1000 * 1000;
  static constexpr qint64 defaultCacheBytes = qint64{96} * 1024 * 1024;

  struct Picture {
    bool available = false;
    QSize size;     // the picture's own size (available only)
    QImage image;   // at display size; null until decoded
  };

  explicit ImageAttachmentRenderer(QObject* parent = nullptr, qint64 cacheBytes = defaultCacheBytes);
  ~ImageAttachmentRenderer() override;

  // The folder relative pictures are read from (none: only data URLs show). A new folder empties
  // the cache.
  void reset(const std::optional<QString>& baseFolder);
  const std::optional<QString>& baseFolder() const { return base_; }

  // What is known of the picture at once; with `decode`, a decode starts when it is not yet
  // decoded (layout asks without it: only pictures that are drawn are decoded).
  const Picture& picture(const ImageRef& ref, bool decode = true);
  // The size a picture of `size` is shown at in a column `column` wide: at most min(688, column)
  // wide, keeping its proportions.
  static QSizeF displaySize(QSize size, double column);

  int decodesStarted() const { return decodes_; }
  bool decoding() const { return !pending_.isEmpty(); }

 signals:
  // `resized`: a picture that could not be decoded after all is a chip now, of another size.
  void pictureReady(bool resized);

 private:
  struct Entry {
    Picture picture;
    QByteArray bytes;  // kept only until decoded
  };
  Entry load(const ImageRef& ref) const;
  QByteArray readBytes(const ImageRef& ref) const;
  void startDecode(const QString& src, Entry& entry);
  void landed(const QString& src, quint64 generation, const QImage& image);
  void touch(const QString& src);
  void evict();

  std::optional<QString> base_;
  QString root_;  // the folder, canonical
  QHash<QString, Entry> entries_;
  std::list<QString> recent_;  // decoded pictures, most recent first
  QHash<QString, QFutureWatcher<QImage>*> pending_;
  qint64 cacheBytes_;
  qint64 heldBytes_ = 0;
  quint64 generation_ = 0;
  int decodes_ = 0;
};

}  // namespace ostrel::shell
