// Day files: one markdown file per local day, a front matter for the day, then one block
// per entry (marker comment, the entry's own front matter, the body). The writer and the
// reader are pure and never fail; unusable input gives absent fields or a malformed block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::markdown {

struct ArchiveTombstone {
  std::string id;
  std::string deleted_at;
  std::string rev;
  bool operator==(const ArchiveTombstone&) const = default;
};

struct ArchiveBlock {
  std::string id;
  std::string created_at;
  std::string updated_at;
  std::string rev;
  std::optional<std::string> base;
  std::vector<std::string> tags;
  std::string body;
  bool operator==(const ArchiveBlock&) const = default;
};

struct SerializeDayFileInput {
  std::string date;
  std::string generated_at;
  std::vector<ArchiveBlock> blocks;  // any order; written in entry order
  std::vector<ArchiveTombstone> tombstones;
  bool operator==(const SerializeDayFileInput&) const = default;
};

struct ParsedHeader {
  std::optional<std::uint32_t> nuvra_archive;
  std::optional<std::string> date;
  std::optional<std::string> generated_at;
  bool operator==(const ParsedHeader&) const = default;
};

struct ParsedBlock {
  std::optional<std::string> id;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  std::optional<std::string> rev;
  std::optional<std::string> base;
  std::vector<std::string> tags;
  std::string body;
  bool malformed = false;  // its front matter is closed but holds no key
  bool operator==(const ParsedBlock&) const = default;
};

struct ParsedDayFile {
  ParsedHeader header;
  std::vector<ParsedBlock> blocks;  // file order
  std::vector<ArchiveTombstone> tombstones;
  bool operator==(const ParsedDayFile&) const = default;
};

std::string serialize_day_file(const SerializeDayFileInput& input);
ParsedDayFile parse_day_file(std::string_view text);

}  // namespace ostrel::markdown
