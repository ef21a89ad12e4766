// SqlValue and Row: the values that cross the Store interface.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::store {

using Blob = std::vector<std::uint8_t>;

// The five kinds, in this order; the order is the kind's index.
enum class SqlKind { Null = 0, Int = 1, Real = 2, Text = 3, Blob = 4 };

// Integer types whose every value fits a signed 64-bit integer; bool is not one.
template <class I>
concept SqlInteger = std::integral<I> && !std::same_as<I, bool> &&
                     (std::signed_integral<I> || sizeof(I) < sizeof(std::int64_t));

// One parameter or column value. Text is always valid UTF-8: the store
// refuses to bind or return anything else.
class SqlValue {
 public:
  using Variant = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  template <SqlInteger I>
  SqlValue(I v) : v_(static_cast<std::int64_t>(v)) {}
  SqlValue(double v) : v_(v) {}
  SqlValue(std::string v) : v_(std::move(v)) {}
  SqlValue(std::string_view v) : v_(std::string(v)) {}
  SqlValue(const char* v) : v_(std::string(v)) {}
  SqlValue(Blob v) : v_(std::move(v)) {}

  SqlKind kind() const { return static_cast<SqlKind>(v_.index()); }
  bool is_null() const { return kind() == SqlKind::Null; }
  // Each accessor gives the payload, or nullptr when the value is of another kind.
  const std::int64_t* as_int() const { return std::get_if<std::int64_t>(&v_); }
  const double* as_real() const { return std::get_if<double>(&v_); }
  const std::string* as_text() const { return std::get_if<std::string>(&v_); }
  const Blob* as_blob() const { return std::get_if<Blob>(&v_); }
  const Variant& variant() const { return v_; }

  bool operator==(const SqlValue&) const = default;

 private:
  Variant v_;
};

using Params = std::vector<SqlValue>;

// One result row: (column name, value) pairs in result-column order, names
// exactly as SQLite reports them; names may repeat. The rows of one result
// share one immutable block of the names and every row's values, so a row read
// allocates nothing of its own; a row kept keeps its whole block alive.
class Row {
 public:
  using Names = std::shared_ptr<const std::vector<std::string>>;

  // The names and the values, row after row, of one result.
  struct Block {
    Names names;
    std::vector<SqlValue> values;
  };

  Row() = default;
  Row(Names names, std::vector<SqlValue> values)
      : block_(std::make_shared<const Block>(Block{std::move(names), std::move(values)})),
        size_(block_->values.size()) {}
  // The `size` values from `first` on in `block`.
  Row(std::shared_ptr<const Block> block, std::size_t first, std::size_t size)
      : block_(std::move(block)), first_(first), size_(size) {}

  std::size_t size() const { return size_; }
  const std::string& name(std::size_t i) const { return (*block_->names)[i]; }
  const SqlValue& value(std::size_t i) const { return block_->values[first_ + i]; }
  std::span<const SqlValue> values() const {
    if (!block_) return {};
    return {block_->values.data() + first_, size_};
  }

  // The value of the first column named exactly `name` (case-sensitive), or nullptr.
  const SqlValue* column(std::string_view name) const {
    for (std::size_t i = 0; i < size_; ++i)
      if ((*block_->names)[i] == name) return &value(i);
    return nullptr;
  }

  bool operator==(const Row& other) const {
    if (!std::ranges::equal(values(), other.values())) return false;
    for (std::size_t i = 0; i < size_; ++i)
      if (name(i) != other.name(i)) return false;
    return true;
  }

 private:
  std::shared_ptr<const Block> block_;
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};

}  // namespace ostrel::store
