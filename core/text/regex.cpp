/*
 * Compiles a pattern with PCRE2 and turns the offsets of a match into a RegexMatch. The
 * constructor either leaves a usable code_ or stops the process, so find needs no null check. Each
 * search allocates its own match data and only reads code_, which is what lets threads share one
 * Regex.
 */
#include "text/regex.h"

// Has to come before pcre2.h: it maps the unsuffixed names to the 8-bit library, whose code type
// the header declares.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace ostrel::text {

Regex::Regex(std::string_view pattern) {
  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  // Overrides the newline convention PCRE2 was built with, and must be set before the pattern is
  // compiled.
  pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                        PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY |
                            PCRE2_NEVER_BACKSLASH_C,
                        &error, &offset, ctx);
  pcre2_compile_context_free(ctx);
  if (code_ == nullptr) {
    // The view need not end in a zero byte, so %s gets a copy that does.
    std::fprintf(stderr, "pattern %s does not compile (error %d at %zu)\n", std::string(pattern).c_str(), error,
                 static_cast<std::size_t>(offset));
    std::abort();
  }
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // the interpreter serves when JIT is unavailable
}

Regex::~Regex() { pcre2_code_free(code_); }

std::optional<RegexMatch> Regex::find(std::string_view subject, std::size_t from) const {
  using Data = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;
  Data data(pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
  if (!data) std::abort();
  const auto match_from = [&](uint32_t options) {
    return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, options,
                       data.get(), nullptr);
  };
  int rc = match_from(0);
  // The compiled code's stack is small; the interpreter's grows on the heap.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = match_from(PCRE2_NO_JIT);
  if (rc <= 0) return std::nullopt;  // none, or a match limit reached
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
  const uint32_t groups = pcre2_get_ovector_count(data.get());
  RegexMatch match;
  match.spans.resize(groups);
  // rc is one more than the highest group that took part. For (a)|(b) on "a" it is 2, so group 2
  // is not read and keeps npos.
  for (uint32_t g = 0; g < groups && g < static_cast<uint32_t>(rc); ++g) {
    if (ov[2 * g] != PCRE2_UNSET) match.spans[g] = {ov[2 * g], ov[2 * g + 1]};
  }
  return match;
}

}  // namespace ostrel::text
