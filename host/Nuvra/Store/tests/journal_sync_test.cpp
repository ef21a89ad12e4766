/*
 * Puts JournalSync objects on an in-process NotificationCenter and checks which posts become which
 * signals. Heard turns the three signals into strings in one list, so one comparison checks their
 * kind, their number and their order. The first test posts by hand under a foreign sender. The
 * other two let one store's sync post, and look at what reaches that store itself, a second store,
 * or one whose sync has not called listen().
 */
#include "Nuvra/Store/journal_sync.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace nuvra {
namespace {

// What one store's sync heard, in order.
struct Heard {
  QStringList events;
  void follow(JournalSync& sync) {
    QObject::connect(&sync, &JournalSync::reloadAll, [this] { events << "all"; });
    // Ids are joined with commas, changed before created: {x} and {y} read "some x / y", and with
    // nothing created the text ends after the slash, as "some x / ".
    QObject::connect(&sync, &JournalSync::reloadSome, [this](const QStringList& changed, const QStringList& created) {
      events << "some " + changed.join(',') + " / " + created.join(',');
    });
    QObject::connect(&sync, &JournalSync::conflictsChanged, [this] { events << "conflicts"; });
  }
};

TEST(JournalSync, AnotherStoresPostReloadsWhatItNames) {
  const QString name = QString::fromLatin1(JournalSync::kJournalDidChange);
  QObject other;
  // Ids that are plain strings and not lists count as no ids, so the whole journal is reloaded.
  // Conflicts are heard whichever journal the post names, and a post naming no journal is heard as
  // conflicts alone.
  struct Case {
    const char* what;
    QString name;
    QVariantMap info;
    QStringList heard;
  } cases[] = {
      {"whole journal", name, {{"journalId", "j1"}}, {"all"}},
      {"named entries", name, {{"journalId", "j1"}, {"documentIds", QStringList{"a"}}, {"createdIds", QStringList{}}},
       {"some a / "}},
      {"journal and conflicts", name, {{"journalId", "j1"}, {"conflicts", true}}, {"all", "conflicts"}},
      {"ids not lists", name, {{"journalId", "j1"}, {"documentIds", "a"}, {"createdIds", "b"}}, {"all"}},
      {"another journal", name, {{"journalId", "j2"}}, {}},
      {"another journal and conflicts", name, {{"journalId", "j2"}, {"conflicts", true}}, {"conflicts"}},
      {"conflicts only", name, {}, {"conflicts"}},
      {"another name", "Other.notification", {{"journalId", "j1"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ostrel::platform::NotificationCenter center;
    QObject store;
    auto* sync = new JournalSync(center, "j1", &store);
    Heard heard;
    heard.follow(*sync);
    sync->listen();
    QVariantMap info = c.info;
    // The sender must be some object other than the store, since a store does not hear its own
    // posts.
    info.insert("sender", QVariant::fromValue(&other));
    center.post(c.name, info);
    EXPECT_EQ(heard.events, c.heard);
  }
}

TEST(JournalSync, PostsReachTheOtherStoresNotItsOwn) {
  ostrel::platform::NotificationCenter center;
  QObject storeA, storeB;
  auto* a = new JournalSync(center, "j1", &storeA);
  auto* b = new JournalSync(center, "j1", &storeB);
  Heard heardA, heardB;
  heardA.follow(*a);
  heardB.follow(*b);
  a->listen();
  b->listen();

  a->postJournalChanged();
  a->postJournalChanged({"x"}, {"y"});
  a->postJournalChanged({"x"}, {}, true);
  a->postConflictsChanged();
  EXPECT_TRUE(heardA.events.isEmpty());
  // Four posts make five events: the third one, with true as its last argument, is heard as "some
  // x / " and then as "conflicts".
  EXPECT_EQ(heardB.events, (QStringList{"all", "some x / y", "some x / ", "conflicts", "conflicts"}));
}

TEST(JournalSync, ASilentStoreHearsNothing) {
  ostrel::platform::NotificationCenter center;
  QObject storeA, storeB;
  auto* a = new JournalSync(center, "j1", &storeA);
  auto* b = new JournalSync(center, "j1", &storeB);  // never listens
  Heard heard;
  heard.follow(*b);
  a->postJournalChanged();
  EXPECT_TRUE(heard.events.isEmpty());
}

}  // namespace
}  // namespace nuvra
