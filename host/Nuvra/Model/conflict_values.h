// The open conflicts and revisions of the workspace's entries, as the windows show them.
#pragma once

#include <QString>
#include <optional>

namespace nuvra {

struct OpenConflict {
  QString documentId;
  std::optional<QString> baseRev;
  QString theirsRev;
  qint64 detectedAt = 0;  // milliseconds since 1970 UTC
  std::optional<qint64> resolvedAt;  // none while open

  friend bool operator==(const OpenConflict&, const OpenConflict&) = default;
};

struct Revision {
  QString rev;
  QString documentId;
  std::optional<QString> parentRev;
  QString body;
  qint64 createdAt = 0;   // milliseconds since 1970 UTC
  qint64 recordedAt = 0;  // milliseconds since 1970 UTC
  QString deviceId;
  qint64 lamport = 0;
  QString origin;         // "app", "ingest", "conflict-resolution", ...

  // The origin as the revision history names it.
  QString originLabel() const;

  friend bool operator==(const Revision&, const Revision&) = default;
};

}  // namespace nuvra
