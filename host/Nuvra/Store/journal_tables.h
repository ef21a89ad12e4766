// The table set of journal entries that the journal application hands the records facade.
#pragma once

#include "OstrelCore/ostrel_records.h"

namespace nuvra {

inline ostrel::binding::records::RecordTable journalRecordTable() {
  return {"documents", "document_tags", "document_id", 200'000, "log", "documents_fts", "revisions"};
}

}  // namespace nuvra
