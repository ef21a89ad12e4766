// SqlValue and Row: the values that cross the Store interface.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::store {

using Blob = std::vector<std::uint8_t>;

// The five kinds, in this order; the order is the kind's index.
enum class SqlKind { Null = 0, Int = 1, Real = 2, Text = 3, Blob = 4 };

// One parameter or column value. Text is always valid UTF-8: the store
// refuses to bind or return anything else.
class SqlValue {
 public:
  using Variant = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  template <class I>
    requires std::integral<I> && (!std::same_as<I, bool>) &&
             (std::signed_integral<I> || sizeof(I) < sizeof(std::int64_t))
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
// exactly as SQLite reports them; names may repeat.
struct Row {
  std::vector<std::pair<std::string, SqlValue>> columns;

  // The value of the first column named exactly `name` (case-sensitive), or nullptr.
  const SqlValue* column(std::string_view name) const {
    for (const auto& [n, v] : columns)
      if (n == name) return &v;
    return nullptr;
  }
  bool operator==(const Row&) const = default;
};

}  // namespace ostrel::store
