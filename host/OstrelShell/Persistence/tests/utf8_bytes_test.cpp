/*
 * Compares utf8Size and utf8Bytes with QString::toUtf8 on scalars of one to four bytes, lone
 * surrogates at both ends, a null character and an empty text, so that a change to the encoder
 * cannot drift from Qt's output.
 */
#include <gtest/gtest.h>

#include "OstrelShell/Persistence/utf8_bytes.h"

namespace ostrel::shell::testing {
namespace {

TEST(Utf8BytesTest, AreToUtf8sBytesAtTheirExactSize) {
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"empty", QString()},
      {"ASCII", QStringLiteral("A small entry, number 7. #bench\n")},
      {"two bytes", QString::fromUtf8("caf\xC3\xA9 \xC3\xB1")},
      {"three bytes", QString::fromUtf8("\xE2\x80\x94 \xE6\x97\xA5")},
      {"a pair of surrogates", QString::fromUtf8("\xF0\x9F\x98\x80.")},
      {"a lone high surrogate", QString(QChar(0xD83D)) + "x"},
      {"a lone low surrogate at the end", QString("x") + QChar(0xDE00)},
      {"a null", QString(QChar(0)) + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray expected = c.text.toUtf8();
    EXPECT_EQ(utf8Size(c.text), expected.size());
    const QByteArray bytes = utf8Bytes(c.text);
    EXPECT_EQ(bytes, expected);
    // Equal contents would not reveal spare room in the buffer; a capacity equal to the size does.
    EXPECT_EQ(bytes.capacity(), bytes.size());
  }
}

}  // namespace
}  // namespace ostrel::shell::testing
