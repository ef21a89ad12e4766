// The JSON form of an Item: compact, keys in field order, "deviceId" and "lamport" left out
// when absent and every other absent optional written as null.
#pragma once

#include <string>
#include <string_view>

#include "records/items.h"
#include "result/result.h"

namespace ostrel::records {

std::string item_to_json(const Item& item);

// Keys in any order, unknown keys skipped, absent and null alike for optional keys. Fails,
// with the reader's message, on malformed JSON, a missing required key, a repeated key,
// a wrong type, an unknown state or energy name, or an integer that is not a plain
// signed 64-bit JSON integer.
Result<Item, std::string> item_from_json(std::string_view text);

}  // namespace ostrel::records
