#include "model/json_write.h"

#include <nlohmann/json.hpp>

namespace ostrel::model {

void append_json_string(std::string& out, std::string_view s) {
  out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonObjectWriter::key(const char* k) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += k;  // keys are fixed ASCII names
  out_ += "\":";
}

JsonObjectWriter& JsonObjectWriter::text(const char* k, std::string_view v) {
  key(k);
  append_json_string(out_, v);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::integer(const char* k, std::int64_t v) {
  key(k);
  out_ += std::to_string(v);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::text_list(const char* k, const std::vector<std::string>& v) {
  key(k);
  out_ += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out_ += ',';
    append_json_string(out_, v[i]);
  }
  out_ += ']';
  return *this;
}

JsonObjectWriter& JsonObjectWriter::text_or_null(const char* k, const std::optional<std::string>& v) {
  if (v) return text(k, *v);
  key(k);
  out_ += "null";
  return *this;
}

JsonObjectWriter& JsonObjectWriter::integer_or_null(const char* k, const std::optional<std::int64_t>& v) {
  if (v) return integer(k, *v);
  key(k);
  out_ += "null";
  return *this;
}

}  // namespace ostrel::model
