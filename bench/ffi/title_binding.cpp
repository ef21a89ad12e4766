/*
 * Host side of the title call, which names the C function by its descriptor type.
 */
#include "title_binding.h"

OSTREL_DEFINE_BINDING(benchtitle, OSTREL_BENCHTITLE_INTERFACE)

namespace ostrel::binding::benchtitle {

std::optional<std::string> extractTitle(std::string_view body) {
  return call<abi::benchtitle::fn::extract_title>(body);
}

}  // namespace ostrel::binding::benchtitle
