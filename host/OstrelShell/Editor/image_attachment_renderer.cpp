/*
 * Loads, decodes and caches pictures by their source string. The first request for a source reads
 * its bytes and header and stores an entry, even for a picture that cannot be shown. A request
 * that wants pixels starts one background decode, which comes back through landed, is counted
 * against the byte budget and may push out the pictures used longest ago. Changing the folder
 * drops everything and raises the generation, so a result belonging to the old folder is not
 * stored.
 */
#include "OstrelShell/Editor/image_attachment_renderer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include "OstrelShell/Persistence/confined_files.h"

namespace ostrel::shell {

namespace {

// Only these are decoded: a vector format (SVG) can name other files.
bool isRaster(const QByteArray& format) {
  return format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp";
}

// Runs on a worker thread, so it takes its own QByteArray and touches no renderer state. The
// picture is only ever scaled down; a null image reports failure.
QImage decodePicture(QByteArray bytes, QSize target) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  if (!isRaster(reader.format().toLower())) return {};
  const QSize size = reader.size();
  if (size.width() > target.width()) reader.setScaledSize(target);
  return reader.read();
}

}  // namespace

ImageAttachmentRenderer::ImageAttachmentRenderer(QObject* parent, qint64 cacheBytes)
    : QObject(parent), cacheBytes_(cacheBytes) {}

ImageAttachmentRenderer::~ImageAttachmentRenderer() {
  // A decode still running finishes on its own; its result goes nowhere.
  for (auto* watcher : pending_) watcher->disconnect(this);
}

void ImageAttachmentRenderer::reset(const std::optional<QString>& baseFolder) {
  if (baseFolder == base_) return;
  base_ = baseFolder;
  // Empty when the folder does not exist, which makes readBytes refuse every file reference.
  root_ = base_ ? QFileInfo(*base_).canonicalFilePath() : QString();
  for (auto* watcher : pending_) {
    // The finished handler would normally delete the watcher; once disconnected it cannot, so that
    // is done here.
    watcher->disconnect(this);
    watcher->deleteLater();
  }
  pending_.clear();
  entries_.clear();
  recent_.clear();
  heldBytes_ = 0;
  ++generation_;
}

// A 1376 by 800 picture in a 1000 wide column is limited to 688, so the scale is 0.5 and the
// result 688 by 400. Smaller pictures are not enlarged, and an empty size gives a 24 by 24
// placeholder.
QSizeF ImageAttachmentRenderer::displaySize(QSize size, double column) {
  if (size.width() <= 0 || size.height() <= 0) return {24, 24};
  const double widest = std::max(1.0, std::min(maxWidth, column));
  const double scale = std::min(widest / size.width(), 1.0);
  return {size.width() * scale, size.height() * scale};
}

QByteArray ImageAttachmentRenderer::readBytes(const ImageRef& ref) const {
  if (ref.isDataUrl()) {
    const qsizetype comma = ref.src.indexOf(u',');
    if (comma < 0 || !ref.src.left(comma).contains(u"base64", Qt::CaseInsensitive)) return {};
    const QStringView payload = QStringView(ref.src).sliced(comma + 1);
    // Base64 spends four characters on three bytes, so an oversized payload is turned down before
    // memory is spent on decoding it.
    if (payload.size() > maxBytes * 4 / 3 + 4) return {};
    auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
  }
  if (!base_ || root_.isEmpty()) return {};
  const auto relative = ref.confinedPath(*base_);
  if (!relative) return {};
  ConfinedRead read = inspectConfined(root_, *relative, maxBytes);
  return read.kind == ConfinedRead::Kind::content ? read.bytes : QByteArray();
}

ImageAttachmentRenderer::Entry ImageAttachmentRenderer::load(const ImageRef& ref) const {
  Entry entry;
  if (ref.isRemote()) return entry;
  entry.bytes = readBytes(ref);
  if (entry.bytes.isEmpty()) return entry;
  QBuffer buffer(&entry.bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  // Widened to 64 bits before multiplying: 50000 by 50000 would overflow an int and could slip
  // under the limit.
  if (!isRaster(reader.format().toLower()) || size.width() <= 0 || size.height() <= 0 ||
      qint64(size.width()) * size.height() > maxPixels) {
    entry.bytes.clear();
    return entry;
  }
  entry.picture.available = true;
  entry.picture.size = size;
  return entry;
}

// Failures are cached too, so a missing file is not looked for again until reset. The reference
// points into entries_ and should not be kept across another call, which may insert and rehash.
const ImageAttachmentRenderer::Picture& ImageAttachmentRenderer::picture(const ImageRef& ref, bool decode) {
  auto it = entries_.find(ref.src);
  if (it == entries_.end()) it = entries_.insert(ref.src, load(ref));
  Entry& entry = *it;
  if (!decode) return entry.picture;
  // The pending_ check keeps repeated paints from starting a second decode of the same picture.
  if (entry.picture.available && entry.picture.image.isNull() && !pending_.contains(ref.src)) {
    if (entry.bytes.isEmpty()) entry.bytes = readBytes(ref);  // evicted earlier
    startDecode(ref.src, entry);
  } else if (!entry.picture.image.isNull()) {
    touch(ref.src);
  }
  return it->picture;
}

void ImageAttachmentRenderer::startDecode(const QString& src, Entry& entry) {
  if (entry.bytes.isEmpty()) {
    entry.picture = {};
    return;
  }
  ++decodes_;
  const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  const QSizeF shown = displaySize(entry.picture.size, maxWidth * ratio);
  const QSize target(std::max(1, qRound(shown.width())), std::max(1, qRound(shown.height())));
  auto* watcher = new QFutureWatcher<QImage>(this);
  const quint64 generation = generation_;
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, src, generation] {
    pending_.remove(src);
    watcher->deleteLater();
    landed(src, generation, watcher->result());
  });
  // The watcher is connected and registered before it gets its future, so the finished signal
  // cannot be missed.
  pending_.insert(src, watcher);
  watcher->setFuture(QtConcurrent::run(decodePicture, entry.bytes, target));
}

void ImageAttachmentRenderer::landed(const QString& src, quint64 generation, const QImage& image) {
  if (generation != generation_) return;
  auto it = entries_.find(src);
  if (it == entries_.end()) return;
  // The encoded bytes have served their purpose; if the image is evicted later, picture reads them
  // again.
  it->bytes.clear();
  const bool failed = image.isNull();
  if (failed) {
    it->picture = {};  // the header was fine, the rest is not
  } else {
    it->picture.image = image;
    heldBytes_ += image.sizeInBytes();
    recent_.push_front(src);
    evict();
  }
  emit pictureReady(failed);
}

void ImageAttachmentRenderer::touch(const QString& src) {
  if (!recent_.empty() && recent_.front() == src) return;
  recent_.remove(src);
  recent_.push_front(src);
}

// Drops the least recently used images but keeps the newest, even if it alone exceeds the budget.
// Only the pixels go: the entry keeps its size, so layout is unaffected and the next drawing
// decodes again.
void ImageAttachmentRenderer::evict() {
  while (heldBytes_ > cacheBytes_ && recent_.size() > 1) {
    auto it = entries_.find(recent_.back());
    recent_.pop_back();
    if (it == entries_.end()) continue;
    heldBytes_ -= it->picture.image.sizeInBytes();
    it->picture.image = {};
  }
}

}  // namespace ostrel::shell

#include "moc_image_attachment_renderer.cpp"
