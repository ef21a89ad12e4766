// A reference reading of markdown for tests and the fuzz target: what a
// CommonMark renderer with the GFM extensions makes of a document.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::editor::oracle {

// The document as HTML, with white space between tags removed so that only
// what a reader sees is compared.
std::string rendered(std::string_view markdown);

}  // namespace ostrel::editor::oracle
