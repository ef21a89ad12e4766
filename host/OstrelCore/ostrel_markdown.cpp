#include "OstrelCore/ostrel_markdown.h"

OSTREL_DEFINE_BINDING(markdown, OSTREL_MARKDOWN_INTERFACE)

namespace ostrel::binding::markdown {

namespace fn = abi::markdown::fn;

std::string RevError::description() const {
  std::string text = kind == Kind::MissingTimezone ? "RevError.MissingTimezone" : "RevError.InvalidInstant";
  text += "(createdAt: \"";
  for (char c : createdAt) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + "\")";
}

ParsedDayFile parseDayFile(std::string_view text) { return call<fn::parse_day_file>(text); }
std::string serializeDayFile(const SerializeDayFileInput& input) { return call<fn::serialize_day_file>(input); }
std::string computeRev(std::string_view id, std::string_view createdAt, std::string_view body) {
  return call<fn::compute_rev>(id, createdAt, body);
}
std::vector<ReconcileItem> reconcileDay(const std::vector<DbDoc>& dbDocs, const ParsedDayFile& parsed) {
  return call<fn::reconcile_day>(dbDocs, parsed);
}
ReconcileClass classify(const std::optional<std::string>& declaredRev, const std::optional<std::string>& dbRev,
                        std::string_view observedRev) {
  return call<fn::classify>(declaredRev, dbRev, observedRev);
}
std::string localDayKey(int64_t ms, int32_t offsetMinutes) { return call<fn::local_day_key>(ms, offsetMinutes); }
std::string toLocalIso(int64_t ms, int32_t offsetMinutes) { return call<fn::to_local_iso>(ms, offsetMinutes); }
std::vector<std::string> extractHashtags(std::string_view body) { return call<fn::extract_hashtags>(body); }
std::vector<HashtagSpan> hashtagSpans(std::string_view body) { return call<fn::hashtag_spans>(body); }
std::optional<JournalHeading> journalHeading(std::string_view body) { return call<fn::journal_heading>(body); }
std::optional<std::string> extractTitle(std::string_view body) { return call<fn::extract_title>(body); }
std::optional<ParsedPage> parsePageFile(std::string_view text) { return call<fn::parse_page_file>(text); }
std::string serializePageFile(std::string_view id, const std::optional<std::string>& title, std::string_view body) {
  return call<fn::serialize_page_file>(id, title, body);
}
std::vector<PagePathEntry> computePagePaths(const std::vector<PagePathNode>& nodes,
                                            const std::vector<std::string>& reservedRootDirs) {
  return call<fn::compute_page_paths>(nodes, reservedRootDirs);
}
std::vector<std::string> expandDirtyWithDescendants(const std::vector<std::string>& dirty,
                                                    const std::vector<PageParentEdge>& nodes) {
  return call<fn::expand_dirty_with_descendants>(dirty, nodes);
}
std::vector<std::string> pageDirSegments(std::string_view path) { return call<fn::page_dir_segments>(path); }
std::string pageBasenameTitle(std::string_view path) { return call<fn::page_basename_title>(path); }
std::string sanitizePageSegment(const std::optional<std::string>& title) {
  return call<fn::sanitize_page_segment>(title);
}
bool isHiddenPagePath(std::string_view path, const std::vector<std::string>& patterns) {
  return call<fn::is_hidden_page_path>(path, patterns);
}
std::vector<std::string> parseHiddenPatterns(std::string_view body) { return call<fn::parse_hidden_patterns>(body); }
bool globMatch(std::string_view pattern, std::string_view text) { return call<fn::glob_match>(pattern, text); }
std::vector<WikiLink> parseWikiLinks(std::string_view text) { return call<fn::parse_wiki_links>(text); }

void ensureMarkdownInitialized() { ensureInitialized(bindingOf<abi::markdown::Library>()); }

}  // namespace ostrel::binding::markdown
