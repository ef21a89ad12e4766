// The formatter against a reference renderer: formatting never changes what a
// document renders to, and formatting twice changes nothing more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmark_html.h"
#include "editor/format.h"
#include "program_path.h"

namespace ostrel::editor {
namespace {

std::string formatted(std::string_view s) { return format_source(s, {4}).new_source; }

void expect_same_rendering(const std::string& source) {
  const std::string once = formatted(source);
  EXPECT_EQ(oracle::rendered(once), oracle::rendered(source)) << "formatted:\n" << once;
  EXPECT_EQ(formatted(once), once);
}

std::string with_crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

const std::string F = "```";

// Each kind of document that was once rendered differently after formatting.
TEST(FormatRendering, KeepsWhatDocumentsRenderTo) {
  const std::string nbsp = "\u00a0";
  const std::string cases[] = {
      // A fence in a list item whose code holds a thematic-break line.
      "- item\n\n  " + F + "\n  ---\n  code\n  " + F + "\n\n* a\n* b\n",
      "1. step\n   " + F + "sh\n   * * *\n   make  \n   " + F + "\n2. next\n\n" + F + "\n* x\n" + F + "\n",
      "1. a\n   " + F + "\n # b\n   c\n   " + F + "\nd  \ne\n",
      "* three\n " + F + "\n- a  \nb\n",
      "- " + F + "\n \n",
      "- item\n  " + F + "\n" + F + "\n\np\n",
      "- " + F + "\n  a\n\n\n\nb\n",
      "1. a\n   make  \n   ---\n   b\n   " + F + "\n   c\n   " + F + "\n",
      "* a\n\n  * * *\n* b\n",
      // A fence opened on the list-marker line itself.
      "- " + F + "\n  * one  \n  two   \n    three\n  " + F + "\n",
      "1. " + F + "\n   + a\n   b  \n   " + F + "\n2. c\n",
      "- - " + F + "\n    * x\n    " + F + "\n",
      "- " + F + "\n  * one  \n  two   \n" + F + "\n",
      "* " + F + "\n  * a  \n  b  \n",
      // Lines holding only no-break spaces or a form feed are not blank.
      "one\n" + nbsp + "\ntwo\n",
      "para\n" + nbsp + nbsp + "\n---\n",
      "para\n\f\n===\n",
      nbsp + "\n\nafter\n",
      "- a\n" + nbsp + "\n- b\n",
      "# Head" + nbsp + "\n",
      "---" + nbsp + "\n",
      "<div>\n" + nbsp + "\n*x*\n",
      // A task box stays one while white space follows it.
      "- [ ] todo\n- [x] \n",
      // A backslash break would lengthen a bare address.
      "See https://example.org/docs  \nnext\n",
      "Mail me@example.org  \nnext www.example.org  \nend\n",
      // An HTML block ends the paragraph before it.
      "text  \n<pre>\nx\n</pre>\n",
      "text  \n<preview\n",
      "<span>a</span>\ntext\n<pre>\n  keep\n  ",
      "<span>pan>\nt  \n<pre>\na  \n\nb</pre>\nc  \nd\n",
      "<a href=\"x\" b='y' c=z d>\ntext  \nmore\n",
      "- a\nb>  \n<c>\n",
      // Code in a quote keeps its trailing white space.
      "> " + F + "\n > a  \n> " + F + "\n",
      ">     code  \n> text  \n",
      // A list opened on an item's line keeps its bullets.
      "* * two\n  * two b\n",
      "* one\n* two\n  *\n",
      "* a\n    +\nb\n* c\n",
      // An HTML block ends a table.
      "| a | b |\n|:--|---|\n<div>| a\n",
      "a | b\n--|::-\n",
      // A lone pipe is no table row.
      "| a | b |\n|---|---|\n|  \ntext\n",
      "a *b *  \nc*\n",
      // A backslash bared at the end of a line would break it.
      "a\\\t \nb\n",
      "> a\\\t\n> b\n",
      // A one-column table needs no pipes.
      "a\n:-\nb  \nc\n",
      // A lone carriage return ends a line.
      "Line one  \r\r\nLine two\n",
      "# a\r* b\r_c_  \r",
      // A NUL reads as a replacement character.
      std::string("a \0_b_ c", 9),
      // A renderer looks past a run of tildes for an underscore run's neighbours.
      "and _warm_~x\n",
      "x~~_a_ and _b_\n",
      // A bullet that would make a thematic break stays.
      "* --\nlazy\n* b\n",
      // An item whose innermost marker is empty leaves no text to continue.
      "- -\nUd\n\n   " + F + "\n| a \nb\n   " + F + "\n",
      // Trailing spaces before a line read against the items open above it.
      "more text  \n\t+ c\n",
      "   - > y\n   - - z\na  \n\t- tab\n",
      "+ c\n  - [x] u\n   more text  \n\t> q\n",
      // Under an empty item a blank line's spaces keep the item open.
      "-\n  \n  - [x] u\n",
      // An empty item left of the open one starts a list of its own.
      "  - a\n*\n  " + F + "\n a  \n",
      // Bullets written "-" would join a list of "-" next to them.
      "* b\n    > q\ntext\n\n -\n",
      "1. - w\n   * b\n",
      "-\n\t- - z\n    text\n   ***\n+ c\n",
      // A definition is read as a paragraph first: an empty item does not interrupt it.
      "[r]: /u\n*\nx\n",
      // An item's content starts after up to four spaces.
      "-    ind\n   ~~~\n a  \n",
      // Five spaces after a marker make code of the item's content.
      "-      code  \nnext\n",
      // A code span across lines in an item keeps the spaces inside it.
      "2. Build:\n\n  [x]`\n   make  \n   b`\n",
      // A block left of every open item ends the list.
      "* two\n  * two a\n - item\n  " + F + "\ncode\n`tem\n  " + F + "\n",
      // A line tab is no white space beside an underscore.
      "* two _em_\vcon\n",
      // A table header needs no pipe; a lone pipe is no header.
      "Line*-\n--:|\n| 0 |\n`a`ne  \nLine two\n",
      " |\n|:-\n",
      // "</p/" starts no HTML block.
      "t\n</p/x>\n" + F + "\n\nc \nd\n",
      // A quote's paragraph in an item takes lazy lines; a quote holding code takes none.
      "* b\n  > - x\nlazy  \n    " + F + "\n",
      "> " + F + "\na  \n===\n",
      "_a *b_ c*\n> " + F + "\n   _a *b_ c*\n  *\n",
      // An HTML block in an item takes no lazy line.
      "1. - w\n    <div>\na  \n    -    ind\n",
      // A line left of an item's code may stand in an outer item.
      "- > y\n  - " + F + "\n   # h\n> - x\n",
      // Blank lines at the end of an item's unclosed code are code.
      "|---|---|\n- a\n    ===\n    > q\n    > q\n    - - z\n   " + F + "\n  \n",
      // An indented fence may be in an item: no empty line before it.
      "* b\n   > - x\n__s__\n  " + F + "\n   x\n",
      // Bullets of one list change all or none.
      "* one\n* two\n    * two a\n  * two b\n",
      // Under definitions alone an underline is text.
      "[r]: /u\n  ---\n *\n",
      // Spaces after a tab still break the line.
      "a \t  \nb\n",
      // A table goes on over lines without pipes; a control character may stay in a cell.
      "x\n|---|\n1 | 2\n--\n&x |\n|:---:|\n",
      "| a |\n|:-:|\n \v| 1 |\n",
      // "<preis" starts no HTML block: a code span goes on over it.
      "a `b\n<  \nc\n <preis\nd` e\n",
      // An empty item ends at a blank line: what follows is outside it.
      "1.\n\n    code\n   ~~~\nmore text  \n",
      // A tab after a marker reaches the next tab stop; the content column is counted from there.
      "-\t n\n\n      indented\n  " + F + "\n- next\n",
      // Text under an item's quote may be lazy: an ordered marker after it may start a list.
      "   - > y\n\t-\nx\\\n more text  \n2) e\n",
      // An item holding a heading keeps its trailing spaces: no break follows a heading.
      "-\t ###   \n######" + F + "# sev\n",
      // Brackets that form no tag, link or address do not hide underscores.
      "_a <b_> c_\n",
      "_a www._ b_\n",
      // A tilde inside a pair may close strikethrough opened before it.
      "~_~_\n",
      // A tab after the "#" run opens a heading.
      "#\tq  \nx\n",
      // "<!" opens a declaration only before an upper-case letter.
      "* <\n<!e\n*\n",
      // HTML in an item or a quote keeps its trailing spaces.
      "+ <p  \nx\n",
      "- <div>\n  text  \n  more\n",
      "> <pre  \n> x  \n",
      // An item holding an empty quote leaves no paragraph to break.
      "* >  \n_\n",
      // An empty item under text stays as written: "-" would underline it.
      ">*\ns\n*\n",
      "# T\n*\n> one  \n* two _em_\n  cont\n",
      // A definition's destination may follow "]:" on the next line, or take the spaces after it.
      "[o\n]:  \nx\n",
      "+ [a]: /u  \n [a]\n",
      // Underscores stay while any run is left that a renderer may pair otherwise.
      "_^__>__\nx__\n",
      "__-_-_\nx_\n",
      "_:\n    _k\nh_\n",
      "_www._ b_\n",
      // Code spans after an open backtick run, or after an address that takes a backtick along.
      "``_`x`r`_`_\n",
      "http://s` `_|_`\n",
      // A quoted attribute value may hold ">" and a line break.
      "<a h=\">  \n\">\n",
      // An item whose innermost marker is empty keeps its spaces.
      "* 2)  \nc\n",
      // A fence on an item's line belongs to the item from its content column on.
      " *  " + F + "\n   " + F + "\n] \n",
      // After an empty item and a blank line, a marker indented four columns is code.
      "*\n\n\t* w \n",
      // "\\|" holds an escaped pipe; "- |" is a list item, not a delimiter row.
      "x\n-|\n\\\\|\n",
      "u\n- |\n",
      // "=" under no paragraph is text: its spaces break it from the next line.
      "=  \n|\n",
      // Code in an item of a quote keeps its trailing white space.
      ">*\t\t*\t\n",
      // Where raw "<pre" stands, a break keeps its spaces.
      "* x<pre>  \n x\n",
      // A lone tag under a paragraph is text; an HTML block ends at a blank line, fence lines and all.
      "Ntb\n</pr>\n  </p -\n  " + F + "\n\n -\n" + F + "\n   \n3e\n",
      "<span>\n" + F + "\n\n" + F + "\nx  \ny\n\n\n\nz\n",
      // After a backtick a break may fall in a code span, escapes or not.
      "`  \n\\`\n",
      // A tab after a quote's marker counts from the marker's column.
      "> \t_x\n|_|_\n",
      "* > \te \n",
      "> * \t* \n",
      // An empty line after a list could change how loose it reads.
      "3. t\n\n   [x]:u\n#\n",
      // Under a quote, a marker indented four columns is lazy text: the break before it stays.
      "> q   \n    * |\\\n|\n",
      // A backslash would give "||" the second cell of a table header.
      "x\n||  \n:--|--:|\n",
      // An item holding only a task box is empty to a renderer: a blank line's spaces keep it open.
      "+ [x] \n  \n  co\\-",
      // Dashes beside a line tab or form feed are no underline: they make a delimiter row.
      "=x ###   \n###### sev\n-\v",
      "a  \nb\n\f--- \n",
      "x  \na|b\n-|-\v\n",
      "x  \na|b\n-|\f-\n",
      // A break's backslash after "* |" leaves the bullets as they were.
      "t\n* |  \n x\n* b\n",
      // A quote's line end after a backtick may fall in a code span.
      "> q` \nlazy `\n",
      // A heading or an underline in an item ends no text with a break.
      "- a\n  # h  \n  b\n",
      "- a\n  ===  \n  b\n",
      "* one\n \x18-b\n   # + ree   \ns\n",
      // An item holding only a definition is empty to a renderer: a second blank line ends it.
      "- [r]: /u\n\n\n  text\n",
      "- [r]:\n  /u\n\n\n  text\n",
      // A marker four columns past the innermost item's content is code, or text of its paragraph.
      "* a\n\n        * b  \n",
      "1. a\n\n\t\t- b  \n",
      "* a\n  - b\n\n        * c  \n\n  d  \ne\n",
      "* one  \n  \t\n\t\n\t\t\t\t* one  \n* two _e\n",
      // A definition's destination and title may follow on the lines after its label.
      "[ref]:\n/_x_\n\n[ref]\n",
      "[ref]: /u\n\"_t_\"\n\n[ref]\n",
      "[ref]:\n/u\n'_t_'\n\n[ref]\n",
      "[ref]: /u (t\n_b_)\n\n[ref]\n",
      "[ref]:\nla]_x_\n\n[ref]: /url ~~~b|\n|-|:-:|\n|c|P\n",
      // An opener passed over for its length leaves renderers reading the later runs differently.
      "**x*4* _a_ and __b__*\n",
      "# Title **b* ~~**x*4* _a_ and __b__*\n",
      // A delimiter row keeps its break's spaces: the line above decides by it on a second pass too.
      "a\nb c  \n* two\n|-  \nl\n",
      "x  \n3.   \n3. b\n",
      // A line tab or a form feed is white space inside a tag: the line opens an HTML block.
      "<d\fiv>\n* x\n",
      "<d\vx>\n* x\n",
      "<div\f>\n* x\n",
      // A label may run over lines; its definition's destination keeps its spaces.
      "[r\nef]: /e  \nx\n\n[r ef]\n",
      "[r\nef]:\n/e  \nx\n\n[r ef]\n",
      // An item holding code leaves no paragraph open: the next line is outside the list.
      "B*\n* \t\t_em_\ntext  \n    * o\n",
      "-      code\ntext  \n    * o\n",
      // An item holding only a task box ends at a blank line: the fence under the next list is outside it.
      "+ [x] \n\n  * a\n\n  ~~~\nb\t\n",
      // Two lists of other bullets next to each other: rewriting both to "-" would join them.
      "*\t\t[x] \n\n  >\n+ [\n\n",
      // After an empty item, a marker four columns past the margin is code, not an item.
      "  1.\n\t+ c \n",
      "   -\n    2) v \n",
      // A tab after a marker on an item's line counts from that marker's column: "+ - \t;" holds code.
      "+ - \t; \n",
      "- 1.\t ] \n",
      "-    2) \t|\t\n",
      // Code in a quote in an item keeps its underscores; code in a quote in an item in a quote its spaces.
      "- >     _`_`_\n",
      ">1. >     > \n",
      // A heading whose tab after the "#" run is its last character is written anew at once.
      " #\t\n",
      // Blank lines in an item's code are code.
      "*     \\\n\n\n      `\n",
      // An item holding an empty quote, or only a task box, leaves no paragraph for lazy lines.
      "- >\n`  \n\t* p\n",
      "- [ ] \n]  \n    1. ]\n",
      // Blank lines after a list item's HTML may still be in it.
      "- <pre\n\n\n\f\n",
      // A box is a task only after one marker, with a space or tab after it: the line stays as written.
      "- [x]\r\n\n  #\n",
      "+ 1. [x]\t\n \n*\n",
      "- - [ ] \n\t\n  a\n",
      "1. \v[ ] \n",
      // A white-space line after "[]:" ends the paragraph: an empty item may start a list there.
      "[]:\n    \n+\n+ p\n",
      // In an item a delimiter row indented by a tab makes the line above it a table header.
      "1. )  \n~\n\t-|\n",
      // A tag line keeps its spaces: with a backslash it would be text on a second pass.
      "]  \n<a>  \na\n",
      // A definition in an item may take its destination from the next line, spaces and all.
      "- [r]:\n->  \n[r]\n",
      // An underline in an item makes a heading, which takes no lazy line.
      "- **\n  =\n(  \n    - [\n",
      // Text under an empty nested item closes it: a marker four columns past the outer item is text.
      "*\n  -\n  ;  \n      -\t`\n",
      // A blank line kept after a list's HTML separates a fence already: one more would join the HTML.
      "* <pre\n\r\n" + F,
      // Markers after the first on an item's line open items too: lines are measured against the innermost.
      "-\t1. **\n        #\ne\n\n    * ) ",
      "1.\t1. |\n    1.\n]  \n    - *",
      // An ordered item not numbered 1 under an item's text is that text.
      "- ]\n\t0. >\n\n       1. <\t",
      // An empty item ends at a blank line short of its content column, wherever it stands in a run of them.
      "2.\n   \n\n\t1. |\t",
      // HTML in a quote in an item leaves no paragraph for lazy lines.
      "1. >0. <e>\n|  \n\t1. >",
      "- >1. <!--\n_  \n    - \\",
      // A thematic break after an item's marker is no item of its own; with a break's backslash it is text.
      "1.\t- --  \np",
      "-\n    - --  \na",
      "* --  \ny",
      // A line short of an inner item's content that is no lazy text closes that item.
      "- 1.\n  #\n      - _ ",
      "+ 1.\n  >\n      - ~ ",
      // "[]:" defines nothing: the line is text an underline makes a heading.
      "[]:\n=  \n:",
      "[\n]:\n--  \no",
      // A comment runs over lines to its "-->": a break inside it keeps its spaces.
      ".<!--b>  \n-->",
      "c<?'  \n?>'",
      // A backtick on a code line above may still pair with text: underscores stay.
      "\t`\n`_`_`_",
      // Under an item's text an empty marker or one numbered other than 1 is text, and "-" underlines it.
      "* ;\n  2) f  \n      #",
      "2) _\n   -\n(  \n    #",
      // A fence in a quote in an item ends at a line outside the quote: that line may be code.
      "* >1. ~~~\n      2. _x_",
      // A quote holding an empty item takes no lazy line: what follows is a paragraph of its own.
      ">*\n`\n0. _`_`_",
      ">a\n[]:\n0.     > ",
      // Whether an underline under a definition makes a heading depends on the definition: kept as written.
      "[r]:\n--  \nn",
      // A form feed may be part of an address.
      "www.\f_x_",
      // A tab after a quote's marker in an item counts from the marker's column: the quote holds text.
      " + > \ta\na\n+",
      "2) > \ta\na  \n=",
      "0. > \ta\na  \n\t<?",
      "1. > \ta\na\n2)     a\t",
      " - > \ta\na\n   #",
      "*\n   > \ta\na  \n  >a",
      "-\t> \ta\na\n    a\na  \n0) a",
      "> \t1.\na\n0) a  \n    * a",
      // A task box counts only after one marker at a line's start; one ending an item's line keeps its spaces.
      "* >1. [ ] \na\n*",
      ">+ [ ] \na\n<a>\n__a__",
      ">- [ ]\t\na  \n>a",
      "*\n  0a [ ] ",
      // A marker that is text, or code, above a blank line is no empty item the blank line ends.
      "+\n\t\t*\n\n  #",
      "1. a\n   1.\n\n   #",
      "* a\n  +\n  \n\t0. 2)",
      "+ a\n  2)\n\n  a\n+",
      // Under a quote's paragraph in an item, a marker outside the quote starts an item.
      "-\t>a\n    2) ~~~\n\n",
      "0. >a\n   0)     a ",
      "- >a\n  1.\na\n\n    -\ta\t",
      "* >a\n  2)\na  \n    - a",
      // What cannot interrupt a quote's paragraph goes on with it; a line outside the quote's fence or HTML ends it.
      ">a\n><a>\na  \n2) a",
      ">a\n>1.\na  \n>a",
      "+ >a\n\t>0)\na\n-",
      ">>~~~\n>a\na  \n>a",
      "><a>\n>a\na\n+\n  a  \n    1.\ta",
      // A backtick run whose info string holds a backtick opens no fence, in a quote or an item too.
      "* >```a`\na\n* a",
      ">0. ```\na\n0) a  \n    - a",
      "2)\n\t```a`\na \n`",
      // A code span may run from a quote into its lazy text; code lines that start a paragraph pair with nothing.
      ">`\na \n`",
      "\t`\n` \na `",
      // Lazy text of a quote defines nothing; an invalid label or destination leaves a paragraph an underline makes
      // a heading of, and a complete definition leaves "-" as text.
      ">a\n[a]:\n2) [ ]\t",
      "[a]:\n\ta\n-  \na",
      "[a]:\n-\n0. <pre ",
      "[a]:a a\n-\n0) +  \na",
      "a\n[a]:a\n=\n2)\t   a\t",
      "[]]:a\n-\n0)     a\t",
      "[a]:<\\\na>  \na",
      // An item holding only definitions ends at a second blank line; an underline under them is left to the renderer.
      "* [a]:a\n\n\n\t2) a\t",
      "-    [a]:a\n     =\n\ta\na  \n2) a",
      "  *  [a]:a\n\t\t-\na\n*",
      // A line under a definition or paragraph text may head a table, which ends the paragraph.
      "[a]:\na\n|-\n2) -\n   * a",
      "a\n\ta\n-|\n2) <pre ",
      "a\n[|a\n-|-\n\t]: ",
      // Text under an item without text, or a block left of an item, closes that item.
      "* *\n  a  \n      #",
      "* -     a\n  a  \n      #",
      "*\n\n   - a  \n\t---",
      "-\t1.\ta\n\t>a\na  \n\t\t#",
      "- -    a\n      >\n  0) ```\n\n",
      "1.\n   * [x] \n\n     *",
      // HTML or a table in an item takes no lazy line; a tag left of an item's paragraph starts HTML.
      "-\n\t<a>\na\n  <pre\na ",
      "- <a>\n  a\na\n  ```\na ",
      "* 2) a\n  <a>\na\n  ~~~\na ",
      "+ - <pre\n    * a\na\n  <div\na\t",
      "* a|a\n\t-|-\na  \n\t-\ta",
      // Four columns past the item it stands in, a tag is text.
      "* 0.\ta\n      <a>\n\n\t\ta\na\n\n*",
      // A fence after a marker and a tab belongs to the item from its content column on.
      "- -\t```\n\ta\na\n  ```\na\t",
      // A break's backslash on an indented "- |" would make it text on a second pass.
      "- a  \na\n    - |  \na",
      // Where raw "<pre" stands, a tag's spaces over a quote's line end show.
      "a<pre>\n><a \na>",
      // HTML whose end marker stands on its opening line ends there; a line left of an item's HTML closes
      // the item, and the HTML with it.
      "* <?>\n\ta\na\n\n*",
      "* <?>\n  a\na\n2) <pre\n\n",
      "-\t- <a>\n    ---\n    a\na  \n    >",
      "   1. 2) <!--\n\t\t---\n      a\na  \n--",
      // A table in an item ends at a line that is no row of it: a marker there opens an item.
      "- a|a\n  -|-\n  * a\na  \n\t>",
      // A heading or an empty quote in an item, or an item holding only a task box, leaves no text that a
      // line left of it goes on with.
      "1.\t* #\n    a\na  \n        #",
      "-\n\t0) [ ]\t\n  a  \n       #",
      "-\n\t0)\n       #\n  a  \n       #",
      "- 0)\n\t\t#\n  a  \n      #",
      "1.\t*\n      >\n    a\na  \n        #",
      // Left of the item holding a quote's paragraph a quote marker opens another quote; "=" in the quote
      // underlines the paragraph.
      "*\t+ >a\n\t>+\na  \n\t* a",
      "1.\t>a\n    >=\na\n\n\t1. a ",
      // An item in a quote goes on where the quote's text starts a line further left.
      "  >- a\n>\t+\na  \n>a",
      // A quote under an item's text, or text under an item's code or a heading, starts text of its own, for
      // code spans too.
      "* `\n\t>`\na \n`",
      "* `\n\t>`\n``\n\t>``\na \n`",
      "-     `\n  `\t\na `",
      "+\n\t# `\n  `\t\na `",
      // HTML in an item runs to its end marker over blank lines; in a quote it goes on only with the quote.
      "+\n  <pre\n\n  a\na\n  ```\na ",
      "* ><!--\n\t>a\na\n  ```\n__a__",
      // A line in a quote counts from the innermost item above that it reaches: past an empty item it is
      // that item's text, and ">" there opens a quote. A delimiter row under a quote's text makes a table.
      "2) >*\n      > \ta\na  \n    >2)",
      "-\ta\n\t\t>*\n      > \ta\na  \n\t1. a",
      ">-  -\n  > \ta\na\n0. <pre ",
      ">0.\n  > \t>\na\n2) a  \n    1.\ta",
      "-\n  >a\n  >|-\na\n\n    1.\ta ",
      // A delimiter row without pipes in a quote or an item leaves the document as written.
      "0. >a\na  \na\n\t>:-",
      // Under no paragraph "=" is text, which may head a table.
      "=\n|-\n2) ```\n\n",
      // A delimiter ending a bare address's path is no part of it; after a bare host it stays as written.
      "_a http://a/_a_ a_",
      "_a http://a/_a_<_",
      "_a http://a_ a",
      "_a http://a'_a_<_",
      // A blank line ends an item holding only a task box.
      "* [x] \n\n  1. a  \n    ---",
      // "---" under definitions in an item, and a backtick in a definition, are left to the renderer.
      "1.\n   [a]:a\n   ---\na\n    ```\n ",
      "[a]:`\n`\t\na\n`",
      // A label over lines holds no bracket either; a marker that interrupts no paragraph goes on with it.
      "[\n[]:a\n-\n0. <div>__a__",
      "[\n2) ]:<>  \na",
      // A line indented as code under a definition may open the next one, and the lines after it go on with it.
      "[a]:a\n\t[a]:\na\n=  \na",
      "[a]:\n    a\n\"\"  \na",
      "[a]:a\n\t[\na]:a\n=  \na",
      // A comment or instruction opened after a "<" that is no tag runs on to its closer, over a line break.
      "<<?>  \n?>",
      "<<!--a>  \n-->",
      // Lines a renderer may read as code (indented past markers, after a fence off the margin) stay as written.
      "[a]:a a\n[a]:a\n=\n2)\t   a ",
      "1.\n   ]:\n   -\na\n   ```\na ",
      "* [a]:a\n\n\n  ```\na ",
      "a|a\n-|-\n\ta\na\n+\n  \n    1.\ta ",
      "1.\ta\n |a\n\t-|-\na  \n\t-\ta",
      // An item left as written keeps its bullet, and so do the other items of its list.
      "* a\n*     b",
      "* a\n *    b  \nc",
      "*\n* \ta\n* b",
      "*\n  * [x] \n  [\n    * ]\n  * [",
      // Raw HTML may run over lines after any "<": no backslash break there, and its spaces show beside "<pre".
      "a<![CDATA[>  \n]]>",
      "'<![CDATA[<pre>\t\n]]>",
      // A bracket pair right after another may be a reference that is no link: the next pair may be one.
      "[x][x](_x_) _a_",
      "- [ ][l](_x_)",
      // HTML opened by "<pre", "<script" or "<style" ends at a closing tag of any of them.
      "<pre </script>\n</pre>\n_a_",
      "<script></pre>\n+ </script>\n\n+",
      // Among lines of items and quotes no empty line is set before a fence: it could end one.
      "2) <script </pre>\n\t`\n|\n<b>\n```",
      // Under an item an indented heading may stand in it: its indentation stays.
      "\t#\n=\n|-\n2)\n   #",
      // A link label may run over lines: no backslash break after a "[".
      "[a]:+\n[  \na]",
      // A fence line after markers may open code of its own rather than close the one above.
      "> ```a\n* \t```a\n  \n",
      // Items right under a list's lines may go on with it; a line tab or form feed leaves its block as written.
      "* >><!--\n\t>a\n--\n* >",
      "* >><!--\n\t>a\n!\n* a",
      // HTML or a table in a quote in a quote ends at a line with fewer quote markers: that line is text.
      "* >><!--\n\t>a\n|\n\n  a\n-|",
      "* >> a|b\n  >> -|-\n  > c\n|\n\n  a\n-|",
      // Four columns into a quote a delimiter row is text of the paragraph above.
      "*\n  >1\n  >     -|\na  \n  >1",
      "- a\n<e>\x0b\n\n*",
      "- a\n<e>\x0b\na\n\n*",
      // An underline under text that holds a line that may be code reads by what a renderer makes of that line.
      "[\na]:=\n|-\n\ta\n=  \na",
      "* >><!--\n\t>a\n!\n--  \n]",
      "\t=\n=\n|-\n0.\n=  \n|",
      "* >><!--\n\t>_\n|\n--\n* !",
      "* >><!--\n\t>a\na\n--\n* >",
      // A table under text may continue a table above that the line model does not see.
      "*\n=\n|-\n=\n=\n|-",
      // Text lines around a backtick keep their trailing white space: it may stand in a code span.
      "a\na|a\n-|-\n\t`\n` \na `",
      "http://a`\n`\t\na `",
      "` \\`` \n`",
      "-     `\n  `\t\na `        am 1.\n\n   # a\n       `\n  `\t\na `     ",
      // Underscores stay beside "<" or an address, and in a paragraph that holds a line read otherwise.
      "_a\n[a]:\n    \na_",
      "_a []<http://a/_a_ a_",
      "_a ://_a http://a'_a_<_ a_",
      // Definitions under paragraph text are text: an underline makes a heading, and an empty item
      // after it keeps the white space of the blank line under it.
      "W\n[\na]:^\n=\n+\n  \n  W",
      // With fewer quote markers than the paragraph, text goes on with it lazily: no underline, and its
      // break stays.
      ">>a\n>a\n>=\na  \n>a",
      // An escaped backtick still counts in the run that would close a code span.
      "_`*\\``_",
      // Strikethrough inside an underscore pair takes asterisk runs out of play that asterisks for the
      // pair would meet.
      "_~*\x04~*_",
      // A line held leaves the lines after it open, and indented ones after a blank line; one that may be
      // a delimiter row leaves the paragraph above it open too.
      "* >-\n  > \t>a\na\n\n  #",
      "0. >a\na  \na\n\t>-\x0b",
      // HTML that may stand at the top level, or start where the line model sees another block go on,
      // runs to its end marker.
      "* |\n |\n\t-|\n.\n  <!--\n\n<\n\n*",
      "<e>\x0b\n<pre\n\n\na",
      // A fence line left of the fence it would close may open one of its own.
      "* >a\n  > \t-|\n:\n  ~~~\n~~~\n ",
      "* >" + F + "\n\t>`\na\n  " + F + "\n" + F + "\n\n" + F + "\n_",
      // A NUL, a lone carriage return or a delimiter row without pipes leaves its own lines as written.
      "#  Head  \n\n* _a_\n\na\n:-\nb  \nc\n\nd  \ne",
      std::string("a _b_\0 c  \nd\n\n#  x  ", 19),
      "_a_\n\nb  \rc  \nd\n\n* e",
      "_a_\n\nb\r```\n\nc  \n\n* d",
      // A renderer drops a byte order mark at the start.
      "\ufeff    a ",
      "\ufeff-\n* a",
      // After a tag a line tab is text: the line starts no HTML block, and a fence under it runs to the end.
      "<a a=''>\x0b\n~~~\n\t~~~\n \na",
      // A fence line right of the fence it would close may be code four columns into the fence's container.
      "- [ ] |a\n  |-\na\n  ```\n    ```\n\na ",
      // "textarea" and "search" open other kinds of HTML block, or none, in other versions of the markdown standard.
      "* a\n<search x\n- b",
      "* a\n<textarea x\n- b",
      // Beside a character that is punctuation in some versions of Unicode and not in others, underscores stay.
      "_a_\u2e52 _b_",
      "._\u166d_*",
      // Delimiters in a link's text or in strikethrough pair apart from those outside.
      "[*](u)a*a._._",
      "~~*~~*_*.*._",
      // Under a marker the line model reads as text a white-space line's spaces may keep an empty item open.
      "- [ ] |a\n  -|-\n-|-\n-\n  \n    a|b",
      // Indented lines after a list may stand in an item the line model closed earlier: no table rebuilt there.
      "- [ ] |a\n  -|-\n|a|\n  \n  -|-\n  -|-",
      // Under text outside a quote a quote's underline may underline that text or be text of its own.
      "> a|b\n> -|-\n=\n> ===\nc  \n  ===",
      // A link definition's title in a quote may go on over lines, keeping their trailing spaces.
      "> [a]: u \"t \n> b\"\n>\n> [a]",
      // After a lone carriage return a renderer may read an item of the list above: its bullets stay.
      "+ a\nb\r- c",
      // A byte order mark is one only at the first byte; anywhere else it is text.
      "\n\uFEFF",
      "a\n\n\uFEFFb  \nc",
      "  \n \uFEFFa",
      " \uFEFFa",
      "\n\n\uFEFF-->-|-\n-|-",
      // A lone carriage return ends a line: list markers beside it stay as written.
      "\r- a\n\n*",
      "+\n\n\r+",
      "\r*\n\n*",
      // Code and HTML opened behind a lone carriage return keep their trailing spaces.
      "a\r" + F + "\nb  \n" + F,
      "a\r<div>\nb  \n\nc",
      "> a\r    b  \n",
      "\t<!--+ > \n-->\r<pre>\r* _x_x  \n\r",
      "* <!--\n\r-->\r<pre>x  \n\n",
      // A delimiter row before a lone carriage return makes a table of the lines above.
      "x  \nb  -|-b  * \n-|-\r<div>+ ",
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    expect_same_rendering(c);
    expect_same_rendering(with_crlf(c));
  }
}

TEST(FormatRendering, CorpusRendersTheSame) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(besideProgram(NUVRA_FORMAT_CORPUS))) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    SCOPED_TRACE(entry.path().filename().string());
    expect_same_rendering(buffer.str());
    expect_same_rendering(with_crlf(buffer.str()));
    ++files;
  }
  EXPECT_GE(files, 24u);
}

}  // namespace
}  // namespace ostrel::editor
