/* Writes an entry into a new workspace database and finds it again by a word of it, using
   libostrel_records through its C header only.  Usage: c_journal <database file> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ostrel_records.h"

/* An encoded value under construction. */
typedef struct {
  uint8_t bytes[512];
  int32_t len;
} Writer;

static void put_u32(Writer* w, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) w->bytes[w->len++] = (uint8_t)(v >> shift);
}

static void put_string(Writer* w, const char* s) {
  const uint32_t n = (uint32_t)strlen(s);
  put_u32(w, n);
  memcpy(w->bytes + w->len, s, n);
  w->len += (int32_t)n;
}

static void put_some_string(Writer* w, const char* s) {
  w->bytes[w->len++] = 1;
  put_string(w, s);
}

/* Ends the program with the call's failure, if it failed. */
static uint32_t get_u32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

/* Ends the program with the call's failure, if it failed: a panic's message, or a typed
   error's case and, for the cases that carry one, its text. */
static void check(const CoreCallStatus* status, const char* what) {
  const CoreBuffer* e = &status->errorBuf;
  if (status->code == OSTREL_CALL_SUCCESS) return;
  if (status->code == OSTREL_CALL_ERROR && e->len >= 8)
    fprintf(stderr, "%s failed with case %u: %.*s\n", what, (unsigned)get_u32(e->data), (int)(e->len - 8),
            (const char*)e->data + 8);
  else
    fprintf(stderr, "%s failed (status %d): %.*s\n", what, status->code, (int)e->len,
            e->data != NULL ? (const char*)e->data : "");
  exit(1);
}

static CoreBuffer buffer(const void* data, int32_t len) {
  CoreCallStatus status = {0, {0, 0, NULL}};
  CoreBytes bytes = {len, (const uint8_t*)data};
  CoreBuffer b = ostrel_records_buffer_from_bytes(bytes, &status);
  check(&status, "buffer_from_bytes");
  return b;
}

static CoreBuffer text(const char* s) { return buffer(s, (int32_t)strlen(s)); }

static void release(CoreBuffer b) {
  CoreCallStatus status = {0, {0, 0, NULL}};
  ostrel_records_buffer_free(b, &status);
  check(&status, "buffer_free");
}

static void remove_database(const char* path) {
  char side[1024];
  remove(path);
  snprintf(side, sizeof side, "%s-wal", path);
  remove(side);
  snprintf(side, sizeof side, "%s-shm", path);
  remove(side);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: c_journal <database file>\n");
    return 2;
  }
  const char* path = argv[1];
  const char* id = "6f1c2a9e-0b7d-4c1e-9a55-3d2f8e7b1c40";
  const int64_t now = 1700000000000;
  CoreCallStatus status = {0, {0, 0, NULL}};
  if (ostrel_records_contract_version() != OSTREL_CONTRACT_VERSION ||
      ostrel_records_checksum_method_searchfacade_search_all() !=
          OSTREL_RECORDS_CHECKSUM_METHOD_SEARCHFACADE_SEARCH_ALL) {
    fprintf(stderr, "libostrel_records was built from another interface\n");
    return 1;
  }
  remove_database(path);

  /* Opening the journals brings the new file's schema up to date. */
  const uint64_t journals =
      ostrel_records_fn_constructor_journalsfacade_open(text(path), text("C-JOURNAL"), &status);
  check(&status, "journalsfacade open");

  Writer table = {{0}, 0};
  put_string(&table, "documents");
  put_string(&table, "document_tags");
  put_string(&table, "document_id");
  put_u32(&table, 200000);
  put_some_string(&table, "log");
  put_some_string(&table, "documents_fts");
  put_some_string(&table, "revisions");
  put_some_string(&table, "created_offset");
  const uint64_t records = ostrel_records_fn_constructor_recordsfacade_open(
      text(path), text("C-JOURNAL"), buffer(table.bytes, table.len), &status);
  check(&status, "recordsfacade open");

  /* Each method call takes over a reference: hand it a clone and keep ours. */
  const uint64_t self = ostrel_records_fn_clone_recordsfacade(records, &status);
  check(&status, "clone");
  CoreBuffer created = ostrel_records_fn_method_recordsfacade_create_in_journal(
      self, text("Rain on the harbour, then #walk by the lighthouse"), text(id), now, now,
      buffer("\0", 1), buffer("\0", 1), &status);
  check(&status, "create_in_journal");
  printf("created %.*s\n", (int)created.len, (const char*)created.data);
  release(created);

  const uint64_t search = ostrel_records_fn_constructor_searchfacade_open(text(path), &status);
  check(&status, "searchfacade open");
  const uint64_t searcher = ostrel_records_fn_clone_searchfacade(search, &status);
  check(&status, "clone");
  CoreBuffer hits = ostrel_records_fn_method_searchfacade_search_documents(searcher, text("lighthouse"), text("log"),
                                                                          0, 10, 0, &status);
  check(&status, "search_documents");

  /* [SearchHit]: a count, then each hit's id first. */
  int found = 0;
  if (hits.len >= 8 && get_u32(hits.data) == 1) {
    const uint32_t n = get_u32(hits.data + 4);
    found = n == strlen(id) && hits.len >= 8 + n && memcmp(hits.data + 8, id, n) == 0;
  }
  printf("search \"lighthouse\": %s\n", found ? "the entry, alone" : "not the entry");
  release(hits);

  ostrel_records_fn_free_searchfacade(search, &status);
  ostrel_records_fn_free_recordsfacade(records, &status);
  ostrel_records_fn_free_journalsfacade(journals, &status);
  check(&status, "free");
  remove_database(path);
  return found ? 0 : 1;
}
