// Query parameters and result rows as JSON text, for hosts that speak JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace ostrel::store {

// One JSON array, each element a parameter: null is Null, a string Text, an integer written
// without fraction or exponent that fits 64 bits signed Int, any other number Real. Fails with
// Backend "bad params: ..." (the reader's message, with line and column) or
// "unsupported param value: ..." (the first boolean, array or object, written back).
StoreResult<Params> params_from_json(std::string_view text);

// The rows as a compact JSON array of objects. Each object has one member per distinct column
// name, keys in ascending byte order; a repeated name holds its last column's value. Reals are
// written in their shortest round-trip form with a fraction or an exponent, non-finite ones as
// null; blobs as arrays of byte values.
std::string rows_to_json(const std::vector<Row>& rows);

}  // namespace ostrel::store
