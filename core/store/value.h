// SqlValue and Row: the values that cross the Store interface.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
// share a single immutable list of names.
class Row {
 public:
  using Names = std::shared_ptr<const std::vector<std::string>>;

  Row() = default;
  Row(Names names, std::vector<SqlValue> values) : names_(std::move(names)), values_(std::move(values)) {}

  std::size_t size() const { return values_.size(); }
  const std::string& name(std::size_t i) const { return (*names_)[i]; }
  const SqlValue& value(std::size_t i) const { return values_[i]; }
  const std::vector<SqlValue>& values() const { return values_; }

  // The value of the first column named exactly `name` (case-sensitive), or nullptr.
  const SqlValue* column(std::string_view name) const {
    for (std::size_t i = 0; i < values_.size(); ++i)
      if ((*names_)[i] == name) return &values_[i];
    return nullptr;
  }

  bool operator==(const Row& other) const {
    if (values_ != other.values_) return false;
    for (std::size_t i = 0; i < values_.size(); ++i)
      if (name(i) != other.name(i)) return false;
    return true;
  }

 private:
  Names names_;
  std::vector<SqlValue> values_;
};

}  // namespace ostrel::store
