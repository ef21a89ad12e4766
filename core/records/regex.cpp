/*
 * Compiles a pattern once into code_, which find then only reads and the destructor frees; each
 * find makes and frees its own match data, so calls on one Regex share nothing they write.
 */
#include "records/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

namespace ostrel::records {

Regex::Regex(std::string_view pattern) {
  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
  int code = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                        PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY,
                        &code, &offset, ctx);
  pcre2_compile_context_free(ctx);
  if (code_ == nullptr) {
    std::fprintf(stderr, "pattern does not compile (error %d at %zu)\n", code, offset);
    std::abort();
  }
}

Regex::~Regex() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

std::optional<RegexMatch> Regex::find(std::string_view subject) const {
  auto* code = static_cast<pcre2_code*>(code_);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                             0, 0, data, nullptr);
  std::optional<RegexMatch> out;
  // A negative rc is either no match or a match error, and both give nothing.
  if (rc > 0) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    const uint32_t groups = pcre2_get_ovector_count(data);
    out.emplace();
    out->spans.reserve(groups);
    for (uint32_t g = 0; g < groups; ++g) {
      const PCRE2_SIZE start = ov[2 * g];
      // rc is one more than the highest group that took part, so groups from rc on count as unset,
      // as does an earlier group PCRE2 marks so. With three groups of which only the first
      // matched, rc is 2 and groups 2 and 3 get npos.
      if (g >= static_cast<uint32_t>(rc) || start == PCRE2_UNSET) {
        out->spans.emplace_back(std::string_view::npos, 0);
      } else {
        out->spans.emplace_back(start, ov[2 * g + 1] - start);
      }
    }
  }
  pcre2_match_data_free(data);
  return out;
}

}  // namespace ostrel::records
