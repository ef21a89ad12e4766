/*
 * Makes revision ids by reducing an entry to one canonical text and hashing it. compute_rev calls
 * canonicalize_content, which puts the id, the UTC instant and the cleaned body on lines of their
 * own, and then prefixes what sha256_hex returns. Any change to that canonical form changes the
 * ids, so revisions stored earlier would no longer match.
 */
#include "markdown/rev.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "markdown/local_time.h"
#include "markdown/utf8.h"
#include "text/regex.h"
#include "text/utf8.h"

namespace ostrel::markdown {

using text::Regex;

namespace {

const Regex& tz_suffix_re() {
  static const Regex re("(?:Z|[+-]\\d{2}:\\d{2})$");
  return re;
}

// "a \r\n\t\nb\n\n" becomes "a\n\nb\n", and a blank body becomes a single line feed. A carriage
// return without a line feed after it stays.
std::string canonical_body(std::string_view body) {
  std::string lf_only;
  std::string_view text = body;
  if (body.find("\r\n") != std::string_view::npos) {
    lf_only.reserve(body.size());
    std::size_t start = 0;
    // The next search starts on the line feed itself, so that is copied and only the carriage
    // return is dropped.
    for (std::size_t crlf; (crlf = body.find("\r\n", start)) != std::string_view::npos; start = crlf + 1) {
      lf_only.append(body, start, crlf - start);
    }
    lf_only.append(body, start);
    text = lf_only;
  }
  // Spaces and tabs ending a line go, then the newlines ending the text; line by line, each
  // kept part copied whole.
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    const std::size_t last = line.find_last_not_of(" \t");
    out.append(line.substr(0, last == std::string_view::npos ? 0 : last + 1));
    if (end == text.size()) break;
    out += '\n';
    start = end + 1;
  }
  // Has to follow the trimming of lines: a last line of blanks counts as empty only after it.
  const std::size_t kept = out.find_last_not_of('\n');
  out.erase(kept == std::string::npos ? 0 : kept + 1);
  out += '\n';
  return out;
}

}  // namespace

std::string RevError::message() const {
  switch (kind) {
    case Kind::MissingTimezone:
      return "createdAt must include an explicit timezone (Z or \xC2\xB1HH:MM): " + created_at;
    case Kind::InvalidInstant:
      return "createdAt is not a valid ISO-8601 instant: " + created_at;
  }
  return {};
}

Result<std::string, RevError> canonicalize_content(const RevContent& content) {
  std::string id_storage, at_storage, body_storage;
  const std::string_view id = ostrel::text::sanitize(content.id, id_storage);
  const std::string_view created_at = ostrel::text::sanitize(content.created_at, at_storage);
  const std::string_view body = ostrel::text::sanitize(content.body, body_storage);

  // Asked before parsing so that a missing zone gets its own error kind.
  if (!tz_suffix_re().matches(created_at)) {
    return err(RevError{RevError::Kind::MissingTimezone, std::string(created_at)});
  }
  const auto instant = parse_rfc3339(created_at);
  // An instant that does not parse and one that cannot be formatted end in the same error.
  const auto utc = instant ? format_utc_millis(*instant) : std::nullopt;
  if (!utc) return err(RevError{RevError::Kind::InvalidInstant, std::string(created_at)});

  std::string out;
  // The 3 covers the two separators and the line feed that canonical_body adds.
  out.reserve(id.size() + utc->size() + body.size() + 3);
  out.append(id);
  out += '\n';
  out += *utc;
  out += '\n';
  out += canonical_body(body);
  return out;
}

namespace {

// Looked up once: finding the digest by name costs about as much as hashing an entry of a few
// hundred bytes. Never released, as a loaded library is not.
const EVP_MD* sha256_digest() {
  static const EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];  // what SHA-256 writes, by either road
  const EVP_MD* md = sha256_digest();
  // Both ways give the same bytes. A null digest is remembered by the static, so later calls take
  // the fallback as well.
  if (!md || !EVP_Digest(bytes.data(), bytes.size(), digest, nullptr, md, nullptr)) {
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * SHA256_DIGEST_LENGTH);
  for (unsigned char b : digest) {
    // High half first: 0xAF gives "af".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

Result<std::string, RevError> compute_rev(const RevContent& content) {
  auto canonical = canonicalize_content(content);
  if (!canonical) return err(std::move(canonical).error());
  return "sha256:" + sha256_hex(*canonical);
}

}  // namespace ostrel::markdown
