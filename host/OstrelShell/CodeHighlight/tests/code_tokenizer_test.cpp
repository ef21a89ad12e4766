/*
 * Pins down the tokenizer language by language with short inputs and the exact tokens they must
 * give. Most tests are tables passed to one helper, which tokenizes each input and compares a
 * readable "class:text" list. Text without a token does not show up in that list, so a plain name
 * is tested by its absence. The last two tests check token ranges on unfinished input and the
 * names of the classes directly.
 */
#include "OstrelShell/CodeHighlight/code_tokenizer.h"

#include <gtest/gtest.h>

#include "OstrelShell/CodeHighlight/tests/token_text.h"

namespace ostrel::shell::testing {
namespace {

using L = CodeLanguage;

struct Case {
  CodeLanguage language;
  const char* code;      // UTF-8
  const char* expected;  // tokens as "class:text|..."
};

// Each row is decoded from UTF-8 first, so the ranges are those of UTF-16 text. A mismatch prints
// language and code, and the remaining rows still run.
void expectTokens(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const QString code = QString::fromUtf8(c.code);
    EXPECT_EQ(tokenText(code, CodeTokenizer::tokenize(code, c.language)), c.expected)
        << rawValue(c.language).toString().toStdString() << ": " << c.code;
  }
}

TEST(CodeTokenizerTest, JavaScriptAndTypeScript) {
  // Template strings are one token, "${b}" included, and the escaped backtick does not end them.
  // "$" is punctuation here, so "el" stays plain. "interface" is a keyword in TypeScript only,
  // which the two rows with the same start show.
  expectTokens({
      {L::javascript, "print(x)", "func:print|punct:(|punct:)"},
      {L::javascript, "a.b", "punct:.|prop:b"},
      {L::javascript, "Date", "type:Date"},
      {L::javascript, "NaN", "number:NaN"},
      {L::javascript, "const x = null;", "keyword:const|punct:=|number:null|punct:;"},
      {L::javascript, "x // note", "comment:// note"},
      {L::javascript, "/* a /* b */ c */", "comment:/* a /* b */|punct:*|punct:/"},
      {L::javascript, "`a${b}\\`c`", "string:`a${b}\\`c`"},
      {L::javascript, "'it\\'s' \"q\"", "string:'it\\'s'|string:\"q\""},
      {L::javascript, "@Component class X", "meta:@Component|keyword:class|type:X"},
      {L::javascript, "Écrit ünter", "type:Écrit"},
      {L::javascript, "$el #x", "punct:$|punct:#"},
      {L::javascript, "interface A", "type:A"},
      {L::typescript, "interface A { n: number }", "keyword:interface|type:A|punct:{|punct::|keyword:number|punct:}"},
      {L::typescript, "let s = `x", "keyword:let|punct:=|string:`x"},
  });
}

TEST(CodeTokenizerTest, Numbers) {
  // The rows stop a number at each point where it could go on: a dot without a digit, a second
  // dot, an exponent sign without a digit. "10px" and "255u8" show that a suffix stays in the
  // token.
  expectTokens({
      {L::javascript, "0x1F", "number:0x1F"},
      {L::javascript, "1_000", "number:1_000"},
      {L::javascript, "3.14", "number:3.14"},
      {L::javascript, "1e-3", "number:1e-3"},
      {L::javascript, "2E+10", "number:2E+10"},
      {L::javascript, "10px", "number:10px"},
      {L::javascript, "0b1012", "number:0b1012"},
      {L::javascript, "1.", "number:1|punct:."},
      {L::javascript, "1.5.3", "number:1.5|punct:.|number:3"},
      {L::javascript, "1e+", "number:1e|punct:+"},
      {L::rust, "255u8 1.0f32", "number:255u8|number:1.0f32"},
  });
}

TEST(CodeTokenizerTest, Python) {
  // In "x=1#c" no space precedes the "#", so it is punctuation and "c" a plain name. In the
  // docstring the backslash hides the first of four quotes, and the other three close it.
  // Backticks are neither string nor punctuation in Python.
  expectTokens({
      {L::python, "x=1#c", "punct:=|number:1|punct:#"},
      {L::python, "x = 1 # c", "punct:=|number:1|comment:# c"},
      {L::python, "#c\nx", "comment:#c"},
      {L::python, "def f():\n  '''d\\'''' \n  return None",
       "keyword:def|func:f|punct:(|punct:)|punct::|string:'''d\\''''|keyword:return|number:None"},
      {L::python, "\"\"\"a\"b\"\"\" 'c'", "string:\"\"\"a\"b\"\"\"|string:'c'"},
      {L::python, "@dataclass\nclass P:", "meta:@dataclass|keyword:class|type:P|punct::"},
      {L::python, "self.x `y`", "punct:.|prop:x"},
  });
}

TEST(CodeTokenizerTest, Rust) {
  expectTokens({
      {L::rust, "'a", "punct:'"},
      {L::rust, "'\\n'", "string:'\\n'"},
      {L::rust, "#[derive(Debug)]", "meta:#[derive(Debug)]"},
      {L::rust, "x\n#[test] fn t()", "meta:#[test]|keyword:fn|func:t|punct:(|punct:)"},
      {L::rust, "x#[a]", "punct:#|punct:[|punct:]"},
      {L::rust, "/* a /* b */ c */ d", "comment:/* a /* b */ c */"},
      {L::rust, "/* a /* b */", "comment:/* a /* b */"},
      {L::rust, "let c: u8 = 'a';", "keyword:let|punct::|type:u8|punct:=|string:'a'|punct:;"},
      {L::rust, "fn f<'a>(s: &'a str)",
       "keyword:fn|punct:<|punct:'|punct:>|punct:(|punct::|punct:&|punct:'|type:str|punct:)"},
      {L::rust, "println!(\"hi\") // c", "punct:!|punct:(|string:\"hi\"|punct:)|comment:// c"},
      {L::rust, "Vec::new()", "type:Vec|punct::|punct::|func:new|punct:(|punct:)"},
  });
}

TEST(CodeTokenizerTest, Bash) {
  // "Foo" without a token shows that capitals make no type in Bash. A lone "$" and an unclosed
  // "${" are still variables, while "@" is plain punctuation because Bash has no annotations.
  expectTokens({
      {L::bash, "${HOME}", "def:${HOME}"},
      {L::bash, "echo $PATH", "func:echo|def:$PATH"},
      {L::bash, "echo $", "func:echo|def:$"},
      {L::bash, "if [ -f Foo ]; then", "keyword:if|punct:[|punct:-|punct:]|punct:;|keyword:then"},
      {L::bash, "a#b # c", "punct:#|comment:# c"},
      {L::bash, "f() { x.y; }", "func:f|punct:(|punct:)|punct:{|punct:.|prop:y|punct:;|punct:}"},
      {L::bash, "'a\\'b' @x", "string:'a\\'b'|punct:@"},
      {L::bash, "echo ${unclosed", "func:echo|def:${unclosed"},
  });
}

TEST(CodeTokenizerTest, Swift) {
  // Comments nest as in Rust. Backticks get no token and do not protect the word between them, so
  // "default" remains a keyword. "#if" splits into punctuation and keyword, and "DEBUG" becomes a
  // type through its capital letter alone.
  expectTokens({
      {L::swift, "/* a /* b */ c */ d", "comment:/* a /* b */ c */"},
      {L::swift, "guard let x = y else { return nil }",
       "keyword:guard|keyword:let|punct:=|keyword:else|punct:{|keyword:return|number:nil|punct:}"},
      {L::swift, "@MainActor final class V", "meta:@MainActor|keyword:final|keyword:class|type:V"},
      {L::swift, "`default`", "keyword:default"},
      {L::swift, "\"a\\(b)\"", "string:\"a\\(b)\""},
      {L::swift, "#if DEBUG", "punct:#|keyword:if|type:DEBUG"},
  });
}

TEST(CodeTokenizerTest, Markup) {
  // "/>" is one token, but in "<a / >" the slash is separated from the bracket and passed over. "a
  // < b" shows that any "<" opens a tag. Colons and dashes belong to names, as in "x:a" and "b-c",
  // and declarations such as "<?xml" are one token up to the first ">".
  expectTokens({
      {L::html, "<!DOCTYPE html><!-- c --><a href=\"x\" id='y' disabled>t</a><br/>",
       "meta:<!DOCTYPE html>|comment:<!-- c -->|punct:<|tag:a|attr:href|punct:=|string:\"x\"|attr:id|punct:=|"
       "string:'y'|attr:disabled|punct:>|punct:</|tag:a|punct:>|punct:<|tag:br|punct:/>"},
      {L::html, "text & more", ""},
      {L::html, "<a / >", "punct:<|tag:a|punct:>"},
      {L::html, "<p title=\"a\\\">b", "punct:<|tag:p|attr:title|punct:=|string:\"a\\\"|punct:>"},
      {L::html, "a < b", "punct:<|attr:b"},
      {L::xml, "<?xml version=\"1.0\"?><x:a b-c=\"1\"/>",
       "meta:<?xml version=\"1.0\"?>|punct:<|tag:x:a|attr:b-c|punct:=|string:\"1\"|punct:/>"},
      {L::xml, "<a href=\"x", "punct:<|tag:a|attr:href|punct:=|string:\"x"},
      {L::xml, "<!-- open", "comment:<!-- open"},
      {L::xml, "<![CDATA[x", "meta:<![CDATA[x"},
  });
}

TEST(CodeTokenizerTest, Yaml) {
  // Of the three dashes in "- a\n-\n-b" the first two mark list items and the last does not. The
  // quote rows differ in the backslash: it is ordinary text in 'x\' but hides the inner quote of
  // "y\"z". Literals match in any case, as "Yes" and "ON" show, and flow brackets and commas get
  // no token.
  expectTokens({
      {L::yaml, "key: Yes", "prop:key|punct::|number:Yes"},
      {L::yaml, "- a\n-\n-b", "punct:-|punct:-"},
      {L::yaml, "-", "punct:-"},
      {L::yaml, "---\na: 1\n...", "meta:---|prop:a|punct::|number:1|meta:..."},
      {L::yaml, "a: 'x\\' # c\nb: \"y\\\"z\"",
       "prop:a|punct::|string:'x\\'|comment:# c|prop:b|punct::|string:\"y\\\"z\""},
      {L::yaml, "x: &base\ny: *base", "prop:x|punct::|punct:&|prop:y|punct::|punct:*"},
      {L::yaml, "s: >\n  off ON maybe", "prop:s|punct::|punct:>|number:off|number:ON"},
      {L::yaml, "foo-bar: [1, 2]", "prop:bar|punct::|number:1|number:2"},
      {L::yaml, "t: |\n  x", "prop:t|punct::|punct:|"},
  });
}

TEST(CodeTokenizerTest, UnterminatedTokensEndWithTheText) {
  // Each input must give a single token covering the whole text. Several end in a backslash, where
  // the skipped unit does not exist and the range must still stop at the text's end. "<!-- a -"
  // ends inside a partial terminator.
  const struct {
    CodeLanguage language;
    QString code;
  } cases[] = {
      {L::javascript, u"\"abc"_qs}, {L::javascript, u"'ab\\"_qs}, {L::javascript, u"/* x"_qs},
      {L::python, u"'''a\\"_qs},    {L::rust, u"#[cfg(x)"_qs},    {L::bash, u"${a\\"_qs},
      {L::swift, u"\"\\"_qs},       {L::yaml, u"\"a\\"_qs},       {L::html, u"<!-- a -"_qs},
  };
  for (const auto& c : cases) {
    const auto tokens = CodeTokenizer::tokenize(c.code, c.language);
    // ASSERT leaves the test here, since the next line reads the first token and needs one to
    // exist.
    ASSERT_EQ(tokens.size(), 1u) << c.code.toStdString();
    EXPECT_EQ(tokens[0].range, (Utf16Range{0, c.code.size()})) << c.code.toStdString();
  }
}

TEST(CodeTokenizerTest, RawValues) {
  // Includes funcName, whose text is the shorter "func", and invalid, which no scanner records and
  // the tables above therefore cannot cover.
  const struct {
    CodeTokenClass kind;
    const char16_t* raw;
  } cases[] = {{CodeTokenClass::keyword, u"keyword"},
               {CodeTokenClass::funcName, u"func"},
               {CodeTokenClass::invalid, u"invalid"}};
  for (const auto& c : cases) EXPECT_EQ(rawValue(c.kind), QStringView(c.raw));
}

}  // namespace
}  // namespace ostrel::shell::testing
