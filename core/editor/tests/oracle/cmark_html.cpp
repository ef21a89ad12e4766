/*
 * Renders markdown to HTML through cmark-gfm and then folds white space the way a page would show
 * it. The folding is a single pass over the HTML that tracks whether it is inside preformatted
 * code, a tag or a quoted attribute value.
 */
#include "cmark_html.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>

namespace ostrel::editor::oracle {

namespace {

constexpr const char* kExtensions[] = {"table", "strikethrough", "tasklist", "autolink"};

// What a browser shows: outside preformatted code and attribute values (a
// link's title shows as written) a run of white space is one space, and white
// space between two tags is none.
std::string normalised(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  bool in_pre = false, in_tag = false, in_value = false;
  for (size_t i = 0; i < html.size();) {
    // The prefix has no ">" so that "<pre" with attributes also matches.
    if (html.substr(i).starts_with("<pre")) in_pre = true;
    if (html.substr(i).starts_with("</pre>")) in_pre = false;
    const char c = html[i];
    // Angle brackets within a quoted value are ignored, so a ">" in a title does not end the tag.
    if (!in_value && c == '<') in_tag = true;
    if (!in_value && c == '>') in_tag = false;
    // Quotes count only inside a tag; in running text they are ordinary characters.
    if (in_tag && c == '"') in_value = !in_value;
    if (in_pre || in_value || (c != ' ' && c != '\n' && c != '\t')) {
      out += c;
      ++i;
      continue;
    }
    size_t j = i;
    while (j < html.size() && (html[j] == ' ' || html[j] == '\n' || html[j] == '\t')) ++j;
    // Looks back at what was written and ahead past the run: "<p>a\n b</p>\n<p>" becomes "<p>a
    // b</p><p>". Start and end of the output count as tags here, but trailing white space after
    // text still leaves one space.
    const bool between_tags = (out.empty() || out.back() == '>') && (j == html.size() || html[j] == '<');
    if (!between_tags) out += ' ';
    i = j;
  }
  return out;
}

}  // namespace

std::string rendered(std::string_view markdown) {
  // Has to come first, or the lookups by name below find nothing.
  cmark_gfm_core_extensions_ensure_registered();
  const int options = CMARK_OPT_UNSAFE;
  std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(options), cmark_parser_free);
  for (const char* name : kExtensions) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), ext);
    }
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  std::unique_ptr<cmark_node, decltype(&cmark_node_free)> doc(cmark_parser_finish(parser.get()), cmark_node_free);
  // Uses the parser's own extension list, so the parser must outlive this call.
  char* html = cmark_render_html(doc.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
  std::string out = normalised(html ? html : "");
  free(html);
  return out;
}

}  // namespace ostrel::editor::oracle
