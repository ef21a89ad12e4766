// RecordsError: the error of the records service, of applying a reconcile plan, of the
// conflict facade and of the task-list writer. Kind values are the wire tags.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::records {

struct RecordsError {
  enum class Kind : int32_t {
    BodyEmpty = 1,
    TooLarge = 2,
    NotFound = 3,
    InvalidIdentifier = 4,
    Store = 5,
    InvalidJson = 6,
    JournalDeleted = 7,
  };

  Kind kind = Kind::BodyEmpty;
  uint32_t size = 0;   // TooLarge
  uint32_t limit = 0;  // TooLarge
  std::string text;    // NotFound, JournalDeleted: the id; InvalidIdentifier: the name; Store, InvalidJson: the message

  static RecordsError body_empty() { return {Kind::BodyEmpty, 0, 0, {}}; }
  static RecordsError too_large(uint32_t size, uint32_t limit) { return {Kind::TooLarge, size, limit, {}}; }
  static RecordsError not_found(std::string id) { return {Kind::NotFound, 0, 0, std::move(id)}; }
  static RecordsError invalid_identifier(std::string name) {
    return {Kind::InvalidIdentifier, 0, 0, std::move(name)};
  }
  static RecordsError store(std::string message) { return {Kind::Store, 0, 0, std::move(message)}; }
  static RecordsError invalid_json(std::string message) {
    return {Kind::InvalidJson, 0, 0, std::move(message)};
  }
  static RecordsError journal_deleted(std::string id) { return {Kind::JournalDeleted, 0, 0, std::move(id)}; }

  // The fixed display text of the case.
  std::string message() const;

  bool operator==(const RecordsError&) const = default;
};

// The quoted form used in error texts: between double quotes, with `"` and `\` escaped,
// \t \r \n \0 for those controls, and \u{hex} for other controls, unprintable characters
// and combining marks.
std::string quoted(const std::string& text);

}  // namespace ostrel::records
