#include "markdown/wikilink.h"

#include "markdown/page_text.h"
#include "text/regex.h"

namespace ostrel::markdown {

using text::Regex;

namespace {

const Regex& link_re() {
  static const Regex re(R"(\[\[([^\]|]+)(?:\|([^\]]*))?\]\])");
  return re;
}

}  // namespace

std::vector<WikiLink> parse_wiki_links(std::string_view raw) {
  std::string storage;
  const std::string_view text = page_text::valid_utf8(raw, storage);
  std::vector<WikiLink> links;
  // A link holds no "]" before its closing "]]", so every match lies in one
  // stretch that runs up to a "]]" with no "]" before it. Searching stretch by
  // stretch keeps the work linear on text full of "[[" without a close.
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t close = text.find(']', from);
    if (close == std::string_view::npos) break;
    if (close + 1 < text.size() && text[close + 1] == ']') {
      const std::string_view stretch = text.substr(from, close + 2 - from);
      if (const auto m = link_re().find(stretch)) {
        const auto part = [&](std::size_t g) { return page_text::trim_white_space(m->group(stretch, g)); };
        WikiLink link;
        link.id = std::string(part(1));
        link.title = m->has(2) && !part(2).empty() ? std::string(part(2)) : link.id;
        links.push_back(std::move(link));
        from = close + 2;
        continue;
      }
    }
    from = close + 1;
  }
  return links;
}

}  // namespace ostrel::markdown
