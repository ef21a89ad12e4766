// Reader of the small YAML subset found between "---" fences in day files: top-level keys
// at column 0 with plain or quoted scalars, flow sequences of scalars, or block sequences
// of small mappings. It never fails: unusable lines are skipped, unusable values are null.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::markdown {

struct YamlValue;

// Setting a key that is present replaces its value.
struct YamlMapping {
  std::map<std::string, YamlValue, std::less<>> entries;

  const YamlValue* find(std::string_view key) const;
  YamlValue* find(std::string_view key);
  void set(std::string_view key, YamlValue value);
  bool empty() const { return entries.empty(); }
  bool operator==(const YamlMapping&) const;
};

struct YamlValue {
  enum class Kind { Null, Number, String, Sequence, Mapping };
  Kind kind = Kind::Null;
  double number = 0;
  std::string string;
  std::vector<YamlValue> sequence;
  YamlMapping mapping;

  static YamlValue null();
  static YamlValue of_number(double v);
  static YamlValue of_string(std::string_view s);
  bool operator==(const YamlValue&) const = default;
};

inline YamlValue YamlValue::null() { return {}; }

YamlMapping parse_block_mapping(std::string_view text);
// Absent when the text is not blank yet holds no top-level key.
std::optional<YamlMapping> parse_block_mapping_opt(std::string_view text);
YamlMapping parse_mapping_lines(std::span<const std::string_view> lines);

// (key, rest) of a "key: rest" or "key:" line.
std::optional<std::pair<std::string_view, std::string_view>> split_key(std::string_view line);
YamlValue parse_inline_value(std::string_view text);
YamlValue parse_scalar(std::string_view text);
void insert_scalar(YamlMapping& mapping, std::string_view key, std::string_view raw);
std::string stringify_scalar(const YamlValue& value);

}  // namespace ostrel::markdown
