// The two renderings used inside error texts of the storage engine.
#pragma once

#include <string>
#include <string_view>

#include "store/value.h"

namespace ostrel::store {

// The text between double quotes, with `"` and `\` escaped, \t \r \n \0 for those
// characters and \u{hex} for other control, unprintable or combining characters.
// Bytes that are not UTF-8 are written as \xNN so nothing is hidden.
std::string quoted_form(std::string_view text);

// How an optional column value is shown: None, Some(Null), Some(Int(5)),
// Some(Real(2.0)), Some(Text("x")), Some(Blob([1, 2])).
std::string render_value(const SqlValue* value);

}  // namespace ostrel::store
