// Host binding of ostrel_benchtitle.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OstrelCore/call.h"
#include "title_abi.h"

OSTREL_DECLARE_BINDING(benchtitle)

namespace ostrel::binding::benchtitle {

// Gives nullopt when the first line lacks "# " or has only spaces after it.
std::optional<std::string> extractTitle(std::string_view body);

}  // namespace ostrel::binding::benchtitle
