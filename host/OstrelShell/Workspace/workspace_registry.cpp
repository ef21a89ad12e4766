/*
 * Keeps the user's workspaces in a store, holding no list in memory between calls. An operation
 * takes a snapshot, which decodes the stored bytes and makes sure the built-in workspace is
 * present; a change edits that local copy and passes it to save. A failed save therefore leaves
 * nothing to undo. Even reading operations can write, since a snapshot saves the list when it had
 * to add the built-in workspace.
 */
#include "OstrelShell/Workspace/workspace_registry.h"

#include <QCollator>
#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace ostrel::workspace {

namespace {

constexpr qsizetype kMaxIdLength = 32;

// Takes a full code point and tests ASCII ranges only, so accented letters and other scripts'
// digits are rejected.
bool isIdLetterOrDigit(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Gives the first match when an id occurs twice, and -1 when it is absent.
qsizetype indexOf(const QList<WorkspaceInfo>& list, const QString& id) {
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return -1;
}

WorkspaceRegistryError notFound(const QString& id) {
  return {WorkspaceRegistryError::Kind::notFound, id};
}

}  // namespace

WorkspaceRegistry::WorkspaceRegistry(std::unique_ptr<WorkspaceRegistryStore> store, Clock now)
    : store_(std::move(store)),
      now_(now ? std::move(now) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })) {}

std::unique_ptr<WorkspaceRegistry> WorkspaceRegistry::makeDefault(const QString& dataLocation) {
  return std::make_unique<WorkspaceRegistry>(std::make_unique<FileStore>(dataLocation));
}

// No bytes means an empty list with nothing to preserve; bytes that fail to decode also give an
// empty list, but flagged so that save() keeps them first.
WorkspaceRegistry::Snapshot WorkspaceRegistry::decode() {
  const std::optional<QByteArray> bytes = store_->load();
  if (!bytes) return {};
  if (auto list = decodeWorkspaceList(*bytes)) return {std::move(*list), false};
  return {{}, true};
}

WorkspaceRegistry::Snapshot WorkspaceRegistry::snapshot() {
  Snapshot s = decode();
  if (indexOf(s.list, defaultWorkspaceID) >= 0) return s;
  s.list.prepend(WorkspaceInfo{defaultWorkspaceID, defaultWorkspaceName, now_(), std::nullopt,
                               std::nullopt, std::nullopt});
  // If setting the old bytes aside fails here, s stays flagged, so the caller's own save tries
  // again before it writes.
  static_cast<void>(save(s));  // the built-in workspace is listed all the same
  return s;
}

Result<void, WorkspaceRegistryError> WorkspaceRegistry::save(Snapshot& s) {
  const auto notSaved = [](const QString& why) {
    return err(WorkspaceRegistryError{WorkspaceRegistryError::Kind::notSaved, why});
  };
  // Bytes that did not read as a list may be the user's list damaged by some
  // other program: keep them beside before the first save replaces them.
  if (s.unreadable) {
    // A failure here stops the save, because writing on would destroy the only copy of those
    // bytes. After success the flag is cleared in the caller's snapshot, so a second save in the
    // same operation does not set aside the list just written.
    if (auto kept = store_->keepUnreadable(); !kept) return notSaved(kept.error());
    s.unreadable = false;
  }
  if (auto saved = store_->save(encodeWorkspaceList(s.list)); !saved) return notSaved(saved.error());
  return {};
}

QList<WorkspaceInfo> WorkspaceRegistry::list() { return snapshot().list; }

std::optional<WorkspaceInfo> WorkspaceRegistry::get(const QString& id) {
  const QList<WorkspaceInfo> all = list();
  const qsizetype i = indexOf(all, id);
  if (i < 0) return std::nullopt;
  return all[i];
}

QList<WorkspaceInfo> WorkspaceRegistry::byRecency() {
  QList<WorkspaceInfo> all = list();
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Stable, so never-opened entries keep their list order.
  std::stable_sort(all.begin(), all.end(), [&](const WorkspaceInfo& a, const WorkspaceInfo& b) {
    // Later times come first. With equal times, names that differ only in case compare equal, and
    // the id then settles the order, so it does not depend on the list's.
    if (a.lastOpenedAt && b.lastOpenedAt) {
      if (*a.lastOpenedAt != *b.lastOpenedAt) return *a.lastOpenedAt > *b.lastOpenedAt;
      const int byName = collator.compare(a.name, b.name);
      if (byName != 0) return byName < 0;
      return a.id < b.id;
    }
    // Two never-opened entries give false both ways, which the sort treats as equal.
    return a.lastOpenedAt.has_value() && !b.lastOpenedAt.has_value();
  });
  return all;
}

void WorkspaceRegistry::markOpened(const QString& id) {
  Snapshot s = snapshot();
  const qsizetype i = indexOf(s.list, id);
  if (i < 0) return;
  s.list[i].lastOpenedAt = now_();
  static_cast<void>(save(s));
}

Result<WorkspaceInfo, WorkspaceRegistryError> WorkspaceRegistry::add(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return err(WorkspaceRegistryError{WorkspaceRegistryError::Kind::emptyName, {}});
  Snapshot s = snapshot();
  QSet<QString> taken;
  for (const WorkspaceInfo& info : s.list) taken.insert(info.id);

  // The built-in id is among the taken ones, since the snapshot lists it: a workspace named
  // "Default" derives "default" and ends up as "default-2".
  const QString base = deriveWorkspaceId(trimmed);
  QString id = base;
  for (int n = 2; taken.contains(id); ++n) {
    const QString suffix = QStringLiteral("-") + QString::number(n);
    // The base is cut to make room: with 32 characters, "-2" leaves 30 of them and "-10" leaves
    // 29. Deriving again merges the double hyphen that arises when the cut falls just after a
    // hyphen.
    id = deriveWorkspaceId(base.left(kMaxIdLength - suffix.size()) + suffix);
  }
  WorkspaceInfo info{id, trimmed, now_(), std::nullopt, std::nullopt, std::nullopt};
  s.list.append(info);
  if (auto saved = save(s); !saved) return err(std::move(saved).error());
  return info;
}

Result<WorkspaceInfo, WorkspaceRegistryError> WorkspaceRegistry::rename(const QString& id, const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return err(WorkspaceRegistryError{WorkspaceRegistryError::Kind::emptyName, {}});
  Snapshot s = snapshot();
  const qsizetype i = indexOf(s.list, id);
  if (i < 0) return err(notFound(id));
  // Names need not be unique; two workspaces may share one, as only the id tells them apart.
  s.list[i].name = trimmed;
  if (auto saved = save(s); !saved) return err(std::move(saved).error());
  return s.list[i];
}

Result<WorkspaceInfo, WorkspaceRegistryError> WorkspaceRegistry::setIdentity(const QString& id,
                                                                             const std::optional<QString>& color,
                                                                             const std::optional<QString>& icon) {
  Snapshot s = snapshot();
  const qsizetype i = indexOf(s.list, id);
  if (i < 0) return err(notFound(id));
  s.list[i].color = color;
  s.list[i].icon = icon;
  if (auto saved = save(s); !saved) return err(std::move(saved).error());
  return s.list[i];
}

Result<void, WorkspaceRegistryError> WorkspaceRegistry::remove(const QString& id) {
  // Refused before the store is read; the next snapshot would only add the entry back, without its
  // name, colour or times.
  if (id == defaultWorkspaceID) {
    return err(WorkspaceRegistryError{WorkspaceRegistryError::Kind::cannotRemoveDefault, {}});
  }
  Snapshot s = snapshot();
  if (indexOf(s.list, id) < 0) return err(notFound(id));
  // Drops every entry with the id, so a duplicate in the stored list cannot make the workspace
  // reappear.
  s.list.removeIf([&](const WorkspaceInfo& info) { return info.id == id; });
  return save(s);
}

// A run of other characters becomes one hyphen, written only when a kept character follows, so
// none leads. "Ünï Café 2!" gives "n-caf-2", and a name with no ASCII letters or digits gives the
// fallback.
QString deriveWorkspaceId(const QString& name) {
  QString out;
  bool previousKept = false;
  for (char32_t c : name.toLower().toUcs4()) {
    const bool keep = isIdLetterOrDigit(c);
    if (keep) {
      if (!previousKept && !out.isEmpty()) out += QLatin1Char('-');
      out += QChar(char16_t(c));
    }
    previousKept = keep;
    if (out.size() >= kMaxIdLength) break;
  }
  // A hyphen and a letter can be added in one step, taking 31 characters to 33. Cutting to 32 then
  // leaves the hyphen at the end, which the loop below removes.
  out.truncate(kMaxIdLength);
  while (out.endsWith(QLatin1Char('-'))) out.chop(1);
  return out.isEmpty() ? QStringLiteral("workspace") : out;
}

bool isWorkspaceId(const QString& text) {
  // The empty test must come first, because front() and back() need at least one character. "a_b"
  // passes although derived ids have no underscore; "-a" and "A" fail.
  if (text.isEmpty() || text.size() > kMaxIdLength) return false;
  const auto inner = [](QChar c) {
    return isIdLetterOrDigit(c.unicode()) || c == QLatin1Char('_') || c == QLatin1Char('-');
  };
  if (!isIdLetterOrDigit(text.front().unicode()) || !isIdLetterOrDigit(text.back().unicode())) return false;
  return std::all_of(text.begin(), text.end(), inner);
}

}  // namespace ostrel::workspace
