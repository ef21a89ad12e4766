/*
 * Writes records as JSON through write_shaped and reads a RecordQuery with the parser's callbacks.
 * parse_record_query gives the parser TrackingIterators, which advance a position shared with
 * QueryReader. The reader tracks nesting depth and the current field, stores matching values in
 * its query, and stops the parse by returning false once an error is set. That error takes its
 * line and column from the shared position.
 */
#include "model/record_json.h"

#include <cstddef>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "model/json_write.h"

namespace ostrel::model {
namespace {

using Json = nlohmann::json;

// Its members in the shape's order: a record keeps its head in a base, so it is no plain aggregate.
void write_record(std::string& out, const Record& r) {
  // The tuple holds references, so nothing is copied. Its order must follow the shape: the type
  // checks in write_shaped would not notice created_at and updated_at swapped.
  write_shaped<abi::json::Record>(out, std::tie(r.id, r.created_at, r.updated_at, r.deleted_at, r.device_id,
                                                r.lamport, r.body, r.title, r.tags, r.created_offset));
}

// Walks the text like a plain pointer and remembers how far the reader got, which is
// where an error found in a callback is reported.
struct TrackingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  // Points to a position kept outside the iterator, so that every copy the parser makes reports to
  // the same place.
  const char** furthest = nullptr;

  reference operator*() const { return *at; }
  TrackingIterator& operator++() {
    if (++at > *furthest) *furthest = at;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    // Going through the prefix form keeps the shared position up to date.
    ++*this;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at == other.at; }
};

// The order of the first three is also the order of the array form, since next_field casts an
// index to this type.
enum class Field { IncludeDeleted, Tag, JournalId, Skipped };

// Reads the query while the parser walks the text; no document is built.
class QueryReader final : public nlohmann::json_sax<Json> {
 public:
  QueryReader(std::string_view text, const char** furthest) : text_(text), furthest_(furthest) {}

  RecordQuery query;
  std::string error;

  bool null() override { return value(nullptr, "null"); }
  bool boolean(bool v) override { return value(v, "a boolean"); }
  bool number_integer(number_integer_t v) override { return value(v, "an integer"); }
  bool number_unsigned(number_unsigned_t v) override { return value(v, "an integer"); }
  bool number_float(number_float_t v, const string_t&) override { return value(v, "a number"); }
  bool string(string_t& v) override { return value(v, "a string"); }
  // JSON text never produces this event, but the base class requires the method.
  bool binary(binary_t&) override { return fail("invalid type: bytes, expected struct RecordQuery"); }

  bool start_object(std::size_t) override {
    if (!open("a map")) return false;
    // Each object gets its own key set, nested ones included, so the same key may appear in
    // different objects.
    keys_.emplace_back();
    return true;
  }
  bool end_object() override {
    keys_.pop_back();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    // Only the outermost container selects the array form; arrays further in leave it alone.
    if (depth_ == 0) in_array_ = true;
    return open("a sequence");
  }
  bool end_array() override {
    --depth_;
    return true;
  }

  bool key(string_t& k) override {
    // Repeats are refused at every depth, even inside the value of a skipped key.
    if (!keys_.back().insert(k).second) return fail("duplicate field `" + k + "`");
    if (depth_ == 1) field_ = k == "includeDeleted" ? Field::IncludeDeleted
                            : k == "tag"            ? Field::Tag
                            : k == "journalId"      ? Field::JournalId
                                                    : Field::Skipped;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  // A container begins: at the top it holds the query, inside it is a field's value.
  bool open(const std::string& what) {
    // The field must be settled before its type is judged, because in the array form the element
    // itself moves to the next field. {"tag": [1]} fails here, while a container under an unknown
    // key is entered and its contents ignored.
    if (depth_ == 1 && !next_field()) return false;
    if (depth_ == 1 && field_ != Field::Skipped) return wrong_type(what);
    ++depth_;
    return true;
  }

  // In the array form, the next element is the next field in order.
  bool next_field() {
    if (!in_array_) return true;
    if (index_ == 3) return fail("invalid length 4, expected a sequence of at most 3 elements");
    field_ = static_cast<Field>(index_++);
    return true;
  }

  template <class V>
  bool value(V&& v, const std::string& what) {
    if (depth_ == 0) return fail("invalid type: " + what + ", expected struct RecordQuery");
    // Anything deeper lies inside a skipped field's value.
    if (depth_ > 1) return true;
    if (!next_field()) return false;
    using T = std::decay_t<V>;
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
      // The field keeps its default, but in the array form the null has already used up its
      // position: [null, "work"] sets tag.
      return true;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (field_ == Field::IncludeDeleted) query.include_deleted = v;
      // wrong_type records the error and returns false, and runs only when no earlier test accepts
      // the value.
      return field_ == Field::IncludeDeleted || field_ == Field::Skipped || wrong_type(what);
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (field_ == Field::Tag) query.tag = std::move(v);
      if (field_ == Field::JournalId) query.journal_id = std::move(v);
      return field_ == Field::Tag || field_ == Field::JournalId || field_ == Field::Skipped || wrong_type(what);
    } else {
      return field_ == Field::Skipped || wrong_type(what);
    }
  }

  bool wrong_type(const std::string& what) {
    // Callers rule out Skipped first, so every field other than IncludeDeleted expects a string.
    const char* expected = field_ == Field::IncludeDeleted ? "a boolean" : "a string";
    return fail("invalid type: " + what + ", expected " + expected);
  }

  bool fail(const std::string& message) {
    const std::size_t pos = static_cast<std::size_t>(*furthest_ - text_.data());
    const std::string_view before = text_.substr(0, pos);
    const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    std::size_t line = 1;
    for (char c : before) line += c == '\n';
    error = message + " at line " + std::to_string(line) + " column " + std::to_string(pos - line_start);
    return false;
  }

  std::string_view text_;
  const char** furthest_;
  int depth_ = 0;
  bool in_array_ = false;
  int index_ = 0;
  Field field_ = Field::Skipped;
  std::vector<std::set<std::string>> keys_;  // one per open object, for repeated keys
};

}  // namespace

std::string record_json(const Record& record) {
  std::string out;
  out.reserve(128);
  write_record(out, record);
  return out;
}

std::string records_json(const std::vector<Record>& records) {
  // One allocation of about the final size: growing a text of megabytes by doubling costs
  // more than writing it.
  std::size_t size = 2;
  // An estimate: 160 stands for keys, numbers and punctuation, and 3 for a tag's quotes and comma.
  // The extra sixteenth leaves some room for escapes; if it falls short, the string just grows.
  for (const Record& r : records) {
    size += 160 + r.id.size() + r.body.size() + (r.title ? r.title->size() : 0);
    if (r.device_id) size += r.device_id->size();
    for (const std::string& tag : r.tags) size += tag.size() + 3;
  }
  return json_array(records, write_record, size + size / 16);
}

Result<RecordQuery, std::string> parse_record_query(std::string_view text) {
  // The reader and both iterators hold the address of this local, so it must outlive the parse.
  const char* furthest = text.data();
  QueryReader reader(text, &furthest);
  TrackingIterator first{text.data(), &furthest};
  TrackingIterator last{text.data() + text.size(), &furthest};
  // Each way of returning false has set the reader's error, either in fail or in parse_error, so
  // there is a message to hand over.
  if (!Json::sax_parse(first, last, &reader)) return err(std::move(reader.error));
  return std::move(reader.query);
}

}  // namespace ostrel::model
