/*
 * Builds the facets a sidebar search begins with and binds a scope to a tag source, so that the
 * search field can ask with a prefix alone. It also makes the note that reports a failed tag
 * listing and fills in its text.
 */
#include "OstrelShell/Chrome/sidebar_search_chips.h"

#include <QCoreApplication>
#include <QLabel>

namespace ostrel::shell {

// The lambda holds its own copies of the scope and the source, since it is called long after this
// returns.
SidebarSearchChips SidebarSearchChips::standard(const std::string& scope, ScopedTagSource suggestTags) {
  return {baseFacets({}), [scope, suggestTags = std::move(suggestTags)](const std::string& prefix, Answer answer) {
            suggestTags(prefix, scope, std::move(answer));
          }};
}

std::vector<SearchFacet> SidebarSearchChips::baseFacets(const std::vector<std::string>& tags) {
  using binding::search::SearchFacetValue;
  std::vector<SearchFacetValue> tagValues;
  tagValues.reserve(tags.size());
  for (const std::string& tag : tags) tagValues.push_back({tag, std::nullopt, std::nullopt});
  // Date facets differ only in key and label.
  auto dateFacet = [](const char* key, const char* label) {
    return SearchFacet{key, label, "YYYY-MM-DD", std::nullopt, std::nullopt, true, std::nullopt};
  };
  return {
      {"tag", "Tag", std::nullopt, "#", std::move(tagValues), true, true},
      {"has", "Has title", std::nullopt, std::nullopt, std::vector<SearchFacetValue>{{"title", std::nullopt, std::nullopt}},
       std::nullopt, std::nullopt},
      dateFacet("after", "After"),
      dateFacet("before", "Before"),
      dateFacet("on", "On"),
  };
}

QLabel* SidebarSearchChips::makeTagNote() {
  auto* note = new QLabel;
  note->setWordWrap(true);
  note->setTextFormat(Qt::PlainText);
  note->hide();
  return note;
}

void SidebarSearchChips::showTagNote(QLabel& note, const TagNames& tags) {
  // Success empties the text, so an earlier failure does not linger.
  note.setText(tags ? QString()
                    : QCoreApplication::translate("SidebarSearchChips", "Tag names could not be listed: %1")
                          .arg(tags.error()));
}

}  // namespace ostrel::shell
