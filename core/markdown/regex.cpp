/*
 * Wraps one PCRE2 pattern: the constructor compiles it, find runs it and copies the offsets out,
 * the destructor frees it. A failure other than "no match" stops the process, so callers see only
 * found or not found.
 */
#include "markdown/regex.h"

// Must stand before the include: it makes the plain pcre2_ names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ostrel::markdown {

Regex::Regex(const char* pattern) {
  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                        PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C, &error,
                        &offset, ctx);
  pcre2_compile_context_free(ctx);
  if (code_ == nullptr) {
    std::fprintf(stderr, "markdown: pattern %s does not compile (error %d at %zu)\n", pattern, error,
                 static_cast<std::size_t>(offset));
    std::abort();
  }
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // the interpreter serves when JIT is unavailable
}

Regex::~Regex() { pcre2_code_free(code_); }

bool Regex::find(std::string_view subject, std::size_t from, RegexMatch& match) const {
  using Data = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;
  // Room for the whole match and one group. Made per call, so threads sharing the pattern share no
  // match state.
  Data data(pcre2_match_data_create(2, nullptr), &pcre2_match_data_free);
  if (!data) std::abort();
  // The check is off, so PCRE2 leaves the behaviour undefined for invalid UTF-8.
  const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                             PCRE2_NO_UTF_CHECK, data.get(), nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) {
    // The patterns are written so that no input reaches a match limit.
    std::fprintf(stderr, "markdown: pattern match failed (error %d)\n", rc);
    std::abort();
  }
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
  match.begin = ov[0];
  match.end = ov[1];
  // rc is one more than the highest group set, so 1 means the group took no part.
  match.group_begin = rc >= 2 ? ov[2] : std::string_view::npos;
  match.group_end = rc >= 2 ? ov[3] : std::string_view::npos;
  return true;
}

}  // namespace ostrel::markdown
