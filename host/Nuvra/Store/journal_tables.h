// The table set of journal entries that the journal application hands the records facade.
#pragma once

#include "Nuvra/Model/nuvra_archive.h"
#include "OstrelBinding/ostrel_records.h"

namespace nuvra {

inline ostrel::binding::records::RecordTable journalRecordTable() {
  return {"documents", "document_tags", "document_id", static_cast<uint32_t>(NuvraArchive::kMaxBodyUnits), "log",
          "documents_fts", "revisions", "created_offset"};
}

}  // namespace nuvra
