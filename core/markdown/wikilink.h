// Wiki links: "[[id]]" or "[[id|title]]" inside a page body.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::markdown {

struct WikiLink {
  std::string id;
  std::string title;  // the id when the link gives no title of its own

  bool operator==(const WikiLink&) const = default;
};

// Every link in `text`, left to right, repeats included. The id is the text
// up to the first "|" and the title the rest, both trimmed; neither may hold
// "]" and the id not "|". Never fails; invalid UTF-8 reads as U+FFFD.
std::vector<WikiLink> parse_wiki_links(std::string_view text);

}  // namespace ostrel::markdown
