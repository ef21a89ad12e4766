/*
 * Turns markdown bodies into inline runs and checks them twice, first in a compact text notation
 * and then as HTML loaded into a QTextDocument. The order is parse, then tintHashtags on the same
 * vector, then describe or toHtml. The document half reads back characters, colours and anchors,
 * so it judges what the markup shows and not how it is spelled.
 */
#include "OstrelShell/Editor/markdown_inline.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace ostrel::shell::MarkdownInline {
namespace {

// "{flags}text@link" per run, runs joined by "|": B strong, I emphasis, S strikethrough, C code,
// H hashtag.
QString describe(const std::vector<InlineRun>& runs) {
  // The flag letters are added in a fixed order, so expected strings must follow it: bold and
  // italic is {BI}, a bold hashtag {BH}.
  QStringList out;
  for (const InlineRun& run : runs) {
    QString flags;
    if (run.strong) flags += u'B';
    if (run.emphasis) flags += u'I';
    if (run.strikethrough) flags += u'S';
    if (run.code) flags += u'C';
    if (run.hashtag) flags += u'H';
    QString piece = flags.isEmpty() ? run.text : u'{' + flags + u'}' + run.text;
    if (!run.link.isEmpty()) piece += u'@' + run.link;
    out << piece;
  }
  // No runs and one empty plain run both give an empty string, so the empty case in the table
  // accepts either.
  return out.join(u'|');
}

// tintHashtags changes the runs in place, so it has to come between parse and describe.
QString rendered(const QString& body, bool link = true) {
  std::vector<InlineRun> runs = parse(body);
  tintHashtags(runs, link);
  return describe(runs);
}

TEST(MarkdownInline, TableOfBodies) {
  struct Case {
    QString body;
    QString runs;
  };
  const Case cases[] = {
      {u"plain words"_qs, u"plain words"_qs},
      {u"Hello #World"_qs, u"Hello |{H}#World@bwtag://world"_qs},
      {u"#tag and `#tag`"_qs, u"{H}#tag@bwtag://tag| and |{C}#tag"_qs},
      {u"  two leading\n  spaces\n\n# not a heading"_qs, u"  two leading\n  spaces\n\n# not a heading"_qs},
      {u"<b>not bold</b> & <img src=x>"_qs, u"<b>not bold</b> & <img src=x>"_qs},
      {u"**Bold** then _em_ and ~~gone~~"_qs, u"{B}Bold| then |{I}em| and |{S}gone"_qs},
      {u"***both*** *a **b** c*"_qs, u"{BI}both| |{I}a |{BI}b|{I} c"_qs},
      {u"a [the link](https://x.org/a_(b)) b"_qs, u"a |the link@https://x.org/a_(b)| b"_qs},
      {u"see <https://a.b/c?d=1>"_qs, u"see |https://a.b/c?d=1@https://a.b/c?d=1"_qs},
      {u"unclosed **bold and `tick and [text]"_qs, u"unclosed **bold and `tick and [text]"_qs},
      {u"\\*not em\\* \\#"_qs, u"*not em* #"_qs},
      {u"``code ` tick`` and ` padded `"_qs, u"{C}code ` tick| and |{C}padded"_qs},
      {u"snake_case_name and 2 * 3 * 4"_qs, u"snake_case_name and 2 * 3 * 4"_qs},
      {u"**#Bold** tag"_qs, u"{BH}#Bold@bwtag://bold| tag"_qs},
      {u"😀 #emoji after"_qs, u"😀 |{H}#emoji@bwtag://emoji| after"_qs},
      {u""_qs, u""_qs},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered(c.body), c.runs) << c.body.toStdString();
}

TEST(MarkdownInline, HashtagsAreTintedWithoutLinksWhenAsked) {
  EXPECT_EQ(rendered(u"a #Tag"_qs, false), u"a |{H}#Tag"_qs);
}

// The prefix is matched with its case, and the tag comes back undecoded. QString() equals any
// empty string, so these checks do not tell null from empty.
TEST(MarkdownInline, TagOfLinkReadsTheRawText) {
  EXPECT_EQ(tagOfLink(u"bwtag://café_2"), u"café_2"_qs);
  EXPECT_EQ(tagOfLink(u"bwtag://"), QString());
  EXPECT_EQ(tagOfLink(u"https://bwtag.org"), QString());
  EXPECT_EQ(tagOfLink(u"BWTAG://x"), QString());
}

// What a QLabel shows of the rich text: the same characters, escaped markup included.
struct Shown {
  QTextDocument doc;
  explicit Shown(const QString& html) { doc.setHtml(html); }
  QTextCharFormat formatAt(int position) {
    QTextCursor cursor(&doc);
    cursor.setPosition(position + 1);  // the format of the character before the cursor
    return cursor.charFormat();
  }
};

TEST(MarkdownInline, HtmlShowsUserTextLiterallyWithColoursAndLinks) {
  const QColor base(0x11, 0x22, 0x33), accent(0xaa, 0x55, 0x00);
  const QString body = u"  <b>x</b> & \"q\"\n  line #Tag `#code`"_qs;
  std::vector<InlineRun> runs = parse(body);
  tintHashtags(runs, true);
  Shown shown(toHtml(runs, base, accent));

  EXPECT_EQ(shown.doc.toPlainText(), u"  <b>x</b> & \"q\"\n  line #Tag #code"_qs);
  // Character 3 is the b of the typed <b>; it would be missing if the tag had been read as markup.
  EXPECT_FALSE(shown.formatAt(3).font().bold());
  EXPECT_EQ(shown.formatAt(0).foreground().color(), base);

  const int tag = int(shown.doc.toPlainText().indexOf(u"#Tag"));
  EXPECT_EQ(shown.formatAt(tag).anchorHref(), u"bwtag://tag"_qs);
  EXPECT_EQ(shown.formatAt(tag).foreground().color(), accent);

  const int code = int(shown.doc.toPlainText().indexOf(u"#code"));
  EXPECT_TRUE(shown.formatAt(code).anchorHref().isEmpty());
  EXPECT_EQ(shown.formatAt(code).foreground().color(), base);
}

TEST(MarkdownInline, LinkTargetsAreEscapedInTheMarkup) {
  // Built by hand, without parse. An unescaped quote would end the href early and spill the rest
  // into the text.
  const std::vector<InlineRun> runs{{.text = u"x"_qs, .link = u"https://a.b/?q=\"><b>"_qs}};
  Shown shown(toHtml(runs, Qt::black, Qt::red));
  EXPECT_EQ(shown.doc.toPlainText(), u"x"_qs);
  EXPECT_EQ(shown.formatAt(0).anchorHref(), u"https://a.b/?q=\"><b>"_qs);
}

}  // namespace
}  // namespace ostrel::shell::MarkdownInline
