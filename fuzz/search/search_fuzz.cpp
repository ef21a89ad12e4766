// Any text through the query language, the chip model and the SQL builder: nothing may crash,
// and the full-text expression must stay a list of plain quoted strings.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "search/build_sql.h"
#include "search/chips.h"
#include "search/query.h"

using namespace ostrel::search;

namespace {

// The facets differ on purpose of coverage: one is free-form and negatable, one takes a fixed
// value, and one is free-form only.
const std::vector<SearchFacet> kFacets = {
    {.key = "tag", .label = "Tag", .sigil = "#", .freeform = true, .negatable = true},
    {.key = "has", .label = "Has title", .values = std::vector<SearchFacetValue>{{.value = "title"}}},
    {.key = "after", .label = "After", .freeform = true},
};

// entityFilter is SQL text that names the alias itself, so its "e." must stay in step with
// entityAlias.
const SearchConfig kConfig = {.entityTable = "documents",
                              .entityAlias = "e",
                              .idColumn = "id",
                              .titleColumn = "title",
                              .createdAtColumn = "created_at",
                              .updatedAtColumn = "updated_at",
                              .deletedAtColumn = "deleted_at",
                              .bodyColumn = "body",
                              .ftsTable = "documents_fts",
                              .bm25Weights = {4, 2, 1},
                              .hashtagTable = "document_tags",
                              .hashtagEntityIdColumn = "document_id",
                              .hashtagTagColumn = "tag",
                              .entityFilter = "e.kind = 'log'",
                              .snippetColumn = 2};

// Every word is "..." with no quote or control byte inside, words joined by one space.
void check_fts_expression(std::string_view e) {
  bool inside = false;
  for (std::size_t i = 0; i < e.size(); ++i) {
    // The unsigned cast matters: with a signed char, UTF-8 bytes from 0x80 up would be negative
    // and fail the control-byte test below.
    unsigned char c = static_cast<unsigned char>(e[i]);
    if (c == '"') {
      inside = !inside;
      // A closing quote must be followed by a space or the end. "a" "b" passes, while "a""b"
      // aborts at the second quote, so a doubled quote inside a word is refused too.
      if (!inside && i + 1 < e.size() && e[i + 1] != ' ') std::abort();
    } else if (!inside && c != ' ') {
      // Outside quotes only spaces may stand, so a bare OR, a star or a bracket, which full-text
      // search would read as syntax, aborts.
      std::abort();
    } else if (c < 0x20 || c == 0x7F) {
      std::abort();
    }
  }
  // An odd number of quotes leaves the last word open. An empty expression passes.
  if (inside) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ParsedQuery q = parse_query(text, 330);
  // The formatted query is parsed again with the same second argument, but the result is not
  // compared, so this only looks for crashes and hangs.
  parse_query(format_query(q, 330), 330);
  check_fts_expression(escape_fts_query(text));
  // Both builders must succeed whatever the text is, so an error result counts as a failure here.
  if (!build_search_sql(q, kConfig, 10, 0).ok() || !build_suggest_tags_sql(kConfig, text, 10).ok()) std::abort();

  // The chips found here feed the later calls, which therefore run on chips that came from the
  // same text.
  CrystallizeResult hydrated = hydrate_chips(kFacets, text);
  compose_search_query(kFacets, hydrated.chips, hydrated.text);
  crystallize_tokens(kFacets, text, hydrated.chips);
  SplitText split = split_trailing_token(text);
  suggestions_for(kFacets, split.token, hydrated.chips, 8);
  // Most tokens are not operators and give no chip, so toggling runs only for those that parse.
  if (auto chip = parse_operator_token(kFacets, split.token)) toggle_chip(hydrated.chips, *chip);
  return 0;
}
