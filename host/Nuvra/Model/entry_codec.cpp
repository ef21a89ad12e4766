#include "Nuvra/Model/entry_codec.h"

#include <limits>

#include "Nuvra/Model/wire_json.h"

namespace nuvra {

std::optional<QUuid> parseUuid(const QString& text) {
  if (text.size() != 36) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool hyphenAt = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (hyphenAt ? c != '-' : !hex) return std::nullopt;
  }
  return QUuid::fromString(text);
}

namespace {

using RecordShape = ostrel::abi::json::Record;

// An offset beyond a day either way is no zone's: the entry's day is then the app's zone's.
std::optional<qint32> offsetOf(std::optional<qint64> minutes) {
  if (!minutes || *minutes < -1439 || *minutes > 1439) return std::nullopt;
  return static_cast<qint32>(*minutes);
}

WireResult<JournalEntry> decodeEntry(const nlohmann::json& value) {
  JournalEntry entry;
  std::optional<qint64> offset;
  const auto kept = keptFields<RecordShape, "id", "createdAt", "body", "createdOffset">(entry.id, entry.createdAt,
                                                                                        entry.body, offset);
  if (auto failed = readShaped<RecordShape>(value, kept)) return ostrel::err(*failed);
  entry.offset = offsetOf(offset);
  return entry;
}

}  // namespace

WireResult<JournalEntry> EntryCodec::decode(std::string_view json) {
  return decodeWireObject<JournalEntry>(json, decodeEntry);
}

namespace {

// Decodes a list of records while it is parsed, without building the JSON value: a workspace's
// journal can list tens of thousands of records at start-up. It answers exactly as parsing first
// and then decoding each element with decodeEntry would: invalid JSON, then a repeated key, then a
// value that is not an array (no entries), then the first element that fails.
class EntryListReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  WireResult<QList<JournalEntry>> result() {
    if (invalid_) return ostrel::err(WireError{WireError::Kind::invalidJson, {}});
    if (duplicate_) return ostrel::err(WireError{WireError::Kind::duplicateKey, {}});
    if (!topIsArray_) return QList<JournalEntry>{};
    if (failure_) return ostrel::err(*failure_);
    return std::move(entries_);
  }

  bool null() override { return value(Got::null); }
  bool boolean(bool) override { return value(Got::other); }
  bool number_integer(number_integer_t v) override { return integer(v); }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > number_unsigned_t(std::numeric_limits<qint64>::max())) return value(Got::other);
    return integer(static_cast<qint64>(v));
  }
  bool number_float(number_float_t, const string_t&) override { return value(Got::other); }
  bool binary(binary_t&) override { return value(Got::other); }

  bool string(string_t& v) override {
    if (depth_ == kFieldDepth && slot_) {
      fields_[*slot_] = {Got::string, std::move(v), 0};
      slot_.reset();
      return true;
    }
    if (depth_ == kFieldDepth + 1 && list_) return true;
    return value(Got::other);
  }

  bool start_object(std::size_t) override {
    keys_.openObject();
    open(true);
    return true;
  }
  bool key(string_t& k) override {
    if (!keys_.addKey(k)) duplicate_ = true;
    if (depth_ == kFieldDepth) slot_ = slotOf(k);
    return true;
  }
  bool end_object() override {
    keys_.closeObject();
    if (depth_-- == kFieldDepth && !failure_) finishElement();
    return true;
  }

  bool start_array(std::size_t) override {
    if (depth_ == 0) topIsArray_ = true;
    const std::optional<std::size_t> list =
        depth_ == kFieldDepth && slot_ && RecordShape::kinds[*slot_] == Kind::text_list ? slot_ : std::nullopt;
    open(false);
    if (list) {
      list_ = list;
      listBroken_ = false;
    }
    return true;
  }
  bool end_array() override {
    if (depth_ == kFieldDepth + 1 && list_) {
      if (!listBroken_) fields_[*list_].got = Got::texts;
      list_.reset();
    }
    --depth_;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    invalid_ = true;
    return false;
  }

 private:
  enum class Got { none, null, string, integer, texts, other };  // texts: an array of strings only
  struct Field {
    Got got = Got::none;
    std::string text;
    qint64 number = 0;
  };
  static constexpr int kFieldDepth = 2;  // inside an element of the top array
  using Kind = ostrel::abi::json::Kind;
  static constexpr std::size_t kSlots = RecordShape::size;
  static constexpr std::size_t kId = RecordShape::index_of("id"), kCreatedAt = RecordShape::index_of("createdAt"),
                               kBody = RecordShape::index_of("body"), kOffset = RecordShape::index_of("createdOffset");

  static std::optional<std::size_t> slotOf(std::string_view key) {
    const std::size_t slot = RecordShape::index_of(key);
    if (slot == kSlots) return std::nullopt;
    return slot;
  }

  // A scalar: a field's value, a tag, or something nobody asked for.
  bool value(Got got) {
    if (depth_ == 1) failElement(WireError{WireError::Kind::wrongShape, {}});
    if (depth_ == kFieldDepth && slot_) {
      fields_[*slot_] = {got, {}, 0};
      slot_.reset();
    }
    if (depth_ == kFieldDepth + 1 && list_) listBroken_ = true;
    return true;
  }
  bool integer(qint64 v) {
    if (depth_ == kFieldDepth && slot_) {
      fields_[*slot_] = {Got::integer, {}, v};
      slot_.reset();
      return true;
    }
    return value(Got::integer);
  }

  // An object or array opens; one that is a field's value makes that field the wrong type.
  void open(bool object) {
    if (depth_ == 1) {
      if (!object) failElement(WireError{WireError::Kind::wrongShape, {}});
      for (Field& f : fields_) f = Field{};
    }
    if (depth_ == kFieldDepth && slot_) {
      fields_[*slot_] = {Got::other, {}, 0};
      slot_.reset();
    }
    if (depth_ == kFieldDepth + 1 && list_) listBroken_ = true;
    ++depth_;
  }

  void failElement(WireError error) {
    if (!failure_) failure_ = std::move(error);
  }

  // What a field of `kind` holds when it is well formed.
  static constexpr Got wanted(Kind kind) {
    if (kind == Kind::text_list) return Got::texts;
    if (kind == Kind::integer || kind == Kind::integer_or_null || kind == Kind::integer_or_left_out) return Got::integer;
    return Got::string;
  }

  // Checks the fields in the shape's order, as decodeEntry does: the first failure is the one it reports.
  void finishElement() {
    std::optional<WireError> error;
    const auto failed = [&](WireError::Kind why, std::size_t slot) {
      error = WireError{why, QString::fromLatin1(RecordShape::names[slot].data(), RecordShape::names[slot].size())};
    };
    for (std::size_t slot = 0; slot < kSlots && !error; ++slot) {
      const Kind kind = RecordShape::kinds[slot];
      const Got got = fields_[slot].got;
      if (got == Got::none || got == Got::null) {
        if (kind == Kind::text || kind == Kind::integer) failed(WireError::Kind::missingKey, slot);
      } else if (got != wanted(kind)) {
        failed(WireError::Kind::wrongType, slot);
      }
    }
    if (error) {
      failElement(std::move(*error));
      entries_.clear();
      return;
    }
    const Field& offset = fields_[kOffset];
    entries_.append(JournalEntry{QString::fromStdString(fields_[kId].text), fields_[kCreatedAt].number,
                                 QString::fromStdString(fields_[kBody].text),
                                 offsetOf(offset.got == Got::integer ? std::optional(offset.number) : std::nullopt)});
  }

  int depth_ = 0;
  bool topIsArray_ = false;
  bool invalid_ = false;
  bool duplicate_ = false;
  std::optional<std::size_t> list_;  // inside the array of the element's list of texts in this slot
  bool listBroken_ = false;           // that array held something other than text
  std::optional<std::size_t> slot_;  // the field whose value comes next
  Field fields_[kSlots];
  DuplicateKeyCheck keys_;
  std::optional<WireError> failure_;
  QList<JournalEntry> entries_;
};

}  // namespace

WireResult<QList<JournalEntry>> EntryCodec::decodeList(std::string_view json) {
  EntryListReader reader;
  nlohmann::json::sax_parse(json.begin(), json.end(), &reader);
  return reader.result();
}

namespace {

WireResult<OpenConflict> decodeOpenConflict(const nlohmann::json& value) {
  return decodeShaped<ostrel::abi::json::Conflict, OpenConflict>(value);
}

WireResult<Revision> decodeRevision(const nlohmann::json& value) {
  return decodeShaped<ostrel::abi::json::Revision, Revision>(value);
}

}  // namespace

WireResult<QList<OpenConflict>> decodeOpenConflicts(std::string_view json) {
  return decodeWireArray<OpenConflict>(json, decodeOpenConflict);
}

WireResult<QList<Revision>> decodeRevisions(std::string_view json) {
  return decodeWireArray<Revision>(json, decodeRevision);
}

QString Revision::originLabel() const {
  if (origin == QLatin1String("app")) return QStringLiteral("You");
  if (origin == QLatin1String("ingest")) return QStringLiteral("On disk");
  if (origin == QLatin1String("conflict-resolution")) return QStringLiteral("Resolved");
  return origin;
}

}  // namespace nuvra
