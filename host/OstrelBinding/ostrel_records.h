// Host binding of libostrel_records: the facades over a workspace database (journal entries,
// conflicts and revisions, journals, documents, task items, search) and the pure record
// functions. Records, documents, journals and items cross as JSON text. The values and errors
// are abi_gen's, from abi/ostrel_records_abi.h; a day's database side and a reconcile plan are
// the markdown binding's.
#pragma once

#include "OstrelBinding/ostrel_records_calls.h"
