/*
 * Renders markdown to HTML through cmark-gfm with four GFM extensions attached, then trims the
 * white space that stands before a tag or the end of the output. The extensions have to be
 * registered before they are looked up by name, and attached before the parser is fed.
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

std::string normalised(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size();) {
    if (html[i] == '>' || html[i] == '\n') {
      // White space that only separates a tag from the next tag.
      size_t j = i + 1;
      while (j < html.size() && (html[j] == ' ' || html[j] == '\n' || html[j] == '\t')) ++j;
      // The ">" itself is kept in either case; only the white space after it is in question.
      // "</p>\n<p>" becomes "</p><p>", while the space in "</em> b" stays because text follows.
      if (html[i] == '>') out += '>';
      if (j >= html.size() || html[j] == '<') {
        i = j;
        continue;
      }
      if (html[i] == '\n') out += '\n';
      ++i;
      continue;
    }
    out += html[i++];
  }
  return out;
}

}  // namespace

std::string rendered(std::string_view markdown) {
  cmark_gfm_core_extensions_ensure_registered();
  const int options = CMARK_OPT_UNSAFE;
  std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(options), cmark_parser_free);
  for (const char* name : kExtensions) {
    // The lookup gives null for an unregistered name, and that extension is then left out.
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), ext);
    }
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  std::unique_ptr<cmark_node, decltype(&cmark_node_free)> doc(cmark_parser_finish(parser.get()), cmark_node_free);
  // The extension list belongs to the parser, so the parser has to stay alive until rendering is
  // done.
  char* html = cmark_render_html(doc.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
  std::string out = normalised(html ? html : "");
  // The buffer comes from cmark's default allocator, so it is released with free, after its text
  // has been copied into out.
  free(html);
  return out;
}

}  // namespace ostrel::editor::oracle
