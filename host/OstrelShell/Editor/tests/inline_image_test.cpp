/*
 * Checks which pictures a note may show and how they are sized, decoded and cached.
 * ImageRef::confinedPath judges a reference by its text, and ImageAttachmentRenderer then answers
 * from the file whether a picture is available and how large it is. The pixels arrive later from a
 * decode, so tests call waitForDecodes before they look at an image. The editor tests add layout
 * and drawing through ProjectionChrome, with an ImageFolder of good and bad files on disk.
 */
#include "OstrelShell/Editor/image_attachment_renderer.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>

#include "OstrelShell/Editor/image_object.h"
#include "OstrelShell/Editor/projection_chrome.h"
#include "OstrelShell/Editor/tests/projection_editor_support.h"

namespace ostrel::shell {
namespace {

QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A BMP header that claims a picture of `width` × `height` and holds no pixels.
QByteArray bmpHeaderOf(qint32 width, qint32 height) {
  // BMP numbers are stored low byte first whatever the host, hence qToLittleEndian; fields not
  // written stay zero.
  QByteArray bytes(54, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  qToLittleEndian<quint32>(54, bytes.data() + 2);
  qToLittleEndian<quint32>(54, bytes.data() + 10);
  qToLittleEndian<quint32>(40, bytes.data() + 14);
  qToLittleEndian<qint32>(width, bytes.data() + 18);
  qToLittleEndian<qint32>(height, bytes.data() + 22);
  qToLittleEndian<quint16>(1, bytes.data() + 26);
  qToLittleEndian<quint16>(24, bytes.data() + 28);
  return bytes;
}

// ASSERT_TRUE needs a function returning void, so it cannot stand in the ImageFolder constructor.
// A failure ends this function but not its caller.
void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

void waitForDecodes(const ImageAttachmentRenderer& renderer) {
  // qWait keeps the event loop running, so finished decodes can be delivered. After about 5
  // seconds it gives up without a failure, and the caller's checks have to notice.
  for (int i = 0; i < 1000 && renderer.decoding(); ++i) QTest::qWait(5);
}

// A notes folder with pictures inside and one beside it.
struct ImageFolder {
  ImageFolder() {
    notes = dir.path() + u"/notes"_qs;
    // mkpath creates the notes folder along with images, so it has to come before the writes.
    QDir().mkpath(notes + u"/images"_qs);
    write(notes + u"/images/pic.png"_qs, pngOf({12, 8}));
    write(notes + u"/wide.png"_qs, pngOf({1376, 400}));
    write(dir.path() + u"/outside.png"_qs, pngOf({12, 8}));
    QFile::link(dir.path() + u"/outside.png"_qs, notes + u"/link.png"_qs);
    // The PNG signature is right and the rest is junk, 8 + 20 = 28 bytes, so looking at the first
    // bytes is not enough to refuse it.
    write(notes + u"/corrupt.png"_qs, QByteArray("\x89PNG\r\n\x1a\nnot a picture at all", 28));
    write(notes + u"/empty.png"_qs, {});
    QFile big(notes + u"/big.png"_qs);
    big.open(QIODevice::WriteOnly);
    big.write(pngOf({4, 4}));
    // The file starts with a whole 4 × 4 PNG and is stretched to 40 MB, so its length is what sets
    // it apart from a picture that shows.
    big.resize(qint64{40} * 1024 * 1024);
    big.close();
    write(notes + u"/huge.bmp"_qs, bmpHeaderOf(30000, 30000));
    write(notes + u"/vector.svg"_qs, "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
  }
  // Deletes the files when it goes out of scope, so the folder must live as long as a renderer
  // reads from it.
  QTemporaryDir dir;
  QString notes;
};

TEST(ImageRef, ConfinedPathStaysStrictlyInsideTheFolder) {
  struct Case {
    const char* src;
    const char* path;  // none: outside
  };
  // Accepted paths come back relative to the folder, with %20 decoded and ".." resolved.
  // "/notesx/a.png" shows that a bare prefix comparison with "/notes" would not do, and the folder
  // itself is refused as well.
  for (const Case& c : {Case{"images/a.png", "images/a.png"}, Case{"./a%20b.png", "a b.png"},
                        Case{"/notes/x/../a.png", "a.png"}, Case{"file:///notes/a.png", "a.png"},
                        Case{"../a.png", nullptr}, Case{"images/../../a.png", nullptr}, Case{"/etc/passwd", nullptr},
                        Case{"/notes", nullptr}, Case{".", nullptr}, Case{"/notesx/a.png", nullptr},
                        Case{"file://host/notes/a.png", nullptr}, Case{"data:image/png;base64,AA", nullptr},
                        Case{"HTTPS://a/b.png", nullptr}, Case{"//host/notes/a.png", nullptr}}) {
    SCOPED_TRACE(c.src);
    const auto path = ImageRef{{}, QString::fromUtf8(c.src)}.confinedPath(u"/notes"_qs);
    EXPECT_EQ(path, c.path ? std::optional<QString>(QString::fromUtf8(c.path)) : std::nullopt);
  }
}

TEST(InlineImages, OnlyPicturesInsideTheFolderOrInBase64Show) {
  ImageFolder folder;
  ASSERT_TRUE(folder.dir.isValid());
  // The remote cases point at this local server, so a renderer that tried to fetch one would leave
  // a connection waiting here.
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
  const QString port = QString::number(listener.serverPort());
  const QString outside = folder.dir.path() + u"/outside.png"_qs;
  const QString png64 = QString::fromLatin1(pngOf({3, 2}).toBase64());
  struct Case {
    QString src;
    bool shows;
  };
  const std::vector<Case> cases{
      {u"images/pic.png"_qs, true},
      {u"data:image/png;base64,"_qs + png64, true},
      {u"file://"_qs + folder.notes + u"/images/pic.png"_qs, true},
      {u"../outside.png"_qs, false},
      {outside, false},
      {u"file://"_qs + outside, false},
      {u"link.png"_qs, false},  // a symbolic link, here to a picture outside
      {u"http://127.0.0.1:"_qs + port + u"/a.png"_qs, false},
      {u"https://127.0.0.1:"_qs + port + u"/a.png"_qs, false},
      {u"ftp://127.0.0.1:"_qs + port + u"/a.png"_qs, false},
      {u"//127.0.0.1:"_qs + port + u"/a.png"_qs, false},
      {u"data:image/png,"_qs + png64, false},  // no base64 in its header
      {u"data:image/png;base64,@@not base64@@"_qs, false},
      {u"corrupt.png"_qs, false},
      {u"empty.png"_qs, false},
      {u"big.png"_qs, false},   // 40 MB
      {u"huge.bmp"_qs, false},  // 30,000 × 30,000
      {u"vector.svg"_qs, false},
      {u"missing.png"_qs, false},
  };
  ImageAttachmentRenderer renderer;
  renderer.reset(folder.notes);
  // The first pass has to know what is available before the decodes are waited for; the second
  // expects the same answers, now with pixels for the pictures that show.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src.left(80).toStdString());
    EXPECT_EQ(renderer.picture({u"alt"_qs, c.src}).available, c.shows);
  }
  waitForDecodes(renderer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src.left(80).toStdString());
    const auto& picture = renderer.picture({u"alt"_qs, c.src});
    EXPECT_EQ(picture.available, c.shows);
    EXPECT_EQ(!picture.image.isNull(), c.shows);
  }
  // Lets the server take in a connection attempt before it is asked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(listener.hasPendingConnections());

  ImageAttachmentRenderer folderless;  // without a folder only data URLs show
  EXPECT_FALSE(folderless.picture({{}, u"images/pic.png"_qs}).available);
  EXPECT_TRUE(folderless.picture({{}, u"data:image/png;base64,"_qs + png64}).available);
}

TEST(InlineImages, PicturesFitTheColumnAndDecodeOnce) {
  ImageFolder folder;
  ProjectionFixture f(u"intro\n\n![wide](wide.png)\n\n![again](wide.png)\n\n![gone](missing.png)"_qs,
                      ProjectionEditorMode::visual, true, folder.notes);
  auto* chrome = new ProjectionChrome(*f.editor);
  f.settle();
  ImageAttachmentRenderer& renderer = chrome->images();
  EXPECT_EQ(renderer.decodesStarted(), 0);  // layout reads headers; only drawing decodes
  (void)f.editor->viewport()->grab();
  waitForDecodes(renderer);
  EXPECT_EQ(renderer.decodesStarted(), 1);  // one picture named twice

  const qsizetype at = f.storage().indexOf(QChar(0xFFFC));
  ASSERT_GE(at, 0);
  QTextCursor cursor(f.editor->document());
  // charFormat() describes the character before the cursor, so the cursor has to stand just after
  // the object.
  cursor.setPosition(int(at) + 1);
  ASSERT_EQ(cursor.charFormat().objectType(), ImageObject::objectType);  // never a QTextImageFormat
  auto* handler = f.editor->document()->documentLayout()->handlerForObject(ImageObject::objectType);
  ProjectionEditorConfig wide = f.editor->config();
  // With a column wider than 688 the picture keeps its natural size, which is half its 1376 × 400
  // pixels in each direction.
  wide.readingWidth = 1200;
  f.editor->setConfig(wide);
  f.editor->resize(1300, 600);
  EXPECT_EQ(handler->intrinsicSize(f.editor->document(), int(at), cursor.charFormat()), QSizeF(688, 200));
  f.editor->resize(400, 600);
  const double column = columnWidth(*f.editor->document());
  ASSERT_LT(column, 688);
  const QSizeF narrow = handler->intrinsicSize(f.editor->document(), int(at), cursor.charFormat());
  EXPECT_DOUBLE_EQ(narrow.width(), column);
  // Once the column is narrower, the height follows the width: a column of 344 would give 344 ×
  // 400 / 1376 = 100.
  EXPECT_DOUBLE_EQ(narrow.height(), column * 400 / 1376);

  // The last object is the missing picture, and a point 20 pixels right of its line start falls on
  // the chip drawn for it.
  const qsizetype chipAt = f.storage().lastIndexOf(QChar(0xFFFC));
  const QPoint chipPoint = f.editor->cursorRect(QTextCursor(f.editor->document()->findBlock(int(chipAt)))).center() +
                           QPoint(20, 0);
  EXPECT_EQ(chrome->toolTipAt(chipPoint), u"Image unavailable: gone"_qs);

  // Another folder: the cache starts again and reads from there.
  QTemporaryDir other;
  write(other.path() + u"/wide.png"_qs, pngOf({100, 50}));
  renderer.reset(other.path());
  EXPECT_EQ(renderer.picture({{}, u"wide.png"_qs}).size, QSize(100, 50));
  waitForDecodes(renderer);
  // The count runs on across reset(): one decode for the first folder and one for this one, though
  // the name is the same.
  EXPECT_EQ(renderer.decodesStarted(), 2);
}

TEST(InlineImages, TheCacheIsBoundedAndRedecodesWhatItDropped) {
  ImageFolder folder;
  write(folder.notes + u"/b.png"_qs, pngOf({200, 200}));
  // 200 × 200 pixels at 4 bytes are 160,000 bytes, so b.png fills the limit alone and even the
  // small 12 × 8 picture must go.
  ImageAttachmentRenderer renderer(nullptr, 200 * 200 * 4);  // room for one picture
  renderer.reset(folder.notes);
  renderer.picture({{}, u"images/pic.png"_qs});
  waitForDecodes(renderer);
  renderer.picture({{}, u"b.png"_qs});
  waitForDecodes(renderer);
  // Asking for a dropped picture starts its decode again, the third after pic.png and b.png, and
  // returns without pixels until that is done.
  EXPECT_TRUE(renderer.picture({{}, u"images/pic.png"_qs}).image.isNull());  // dropped, decoding again
  EXPECT_EQ(renderer.decodesStarted(), 3);
  waitForDecodes(renderer);
  EXPECT_FALSE(renderer.picture({{}, u"images/pic.png"_qs}).image.isNull());
}

// Another folder alone changes nothing shown; the next rebuild reads its pictures from there.
TEST(InlineImages, ANewFolderAloneRedrawsNothingUntilTheNextRebuild) {
  ImageFolder folder;
  ProjectionFixture f(u"intro\n\n![wide](wide.png)"_qs, ProjectionEditorMode::visual, true, folder.notes);
  auto* chrome = new ProjectionChrome(*f.editor);
  f.settle();
  const QString shown = f.storage();
  QTemporaryDir other;
  ProjectionEditorConfig moved = f.editor->config();
  // The new folder is empty, so reading from it at once would change how the picture shows.
  moved.imageBaseFolder = other.path();
  f.editor->setConfig(moved);
  f.settle();
  EXPECT_EQ(f.storage(), shown);
  EXPECT_TRUE(f.emitted.isEmpty());
  // The changed text forces the rebuild, and that is when the renderer takes over the new folder.
  f.editor->setMarkdown(u"intro\n\n![wide](wide.png)\n\nmore"_qs);
  EXPECT_EQ(chrome->images().baseFolder(), std::optional<QString>(other.path()));
}

}  // namespace
}  // namespace ostrel::shell
