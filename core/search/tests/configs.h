// The two table descriptions of the workspace schema, shared by the builder tests.
#pragma once

#include "search/build_sql.h"

namespace ostrel::search::testing {

// The kind is pasted into the filter between quotes, so an empty one would give a filter that
// validate_config refuses. snippetColumn counts from 0, making 2 the third column, in line with
// the three weights.
inline SearchConfig DocumentsConfig(const std::string& kind) {
  return {.entityTable = "documents",
          .entityAlias = "e",
          .idColumn = "id",
          .titleColumn = "title",
          .createdAtColumn = "created_at",
          .updatedAtColumn = "updated_at",
          .deletedAtColumn = "deleted_at",
          .bodyColumn = "body",
          .ftsTable = "documents_fts",
          .bm25Weights = {4, 2, 1},
          .hashtagTable = "document_tags",
          .hashtagEntityIdColumn = "document_id",
          .hashtagTagColumn = "tag",
          .fieldColumns = {},
          .entityFilter = "e.kind = '" + kind + "'",
          .snippetColumn = 2};
}

// Unlike the other description, this one maps the record fields to columns, so field clauses take
// effect, for example is:done on the column state. It has no entity filter, which leaves the
// deletion check as the only fixed condition.
inline SearchConfig ItemsConfig() {
  return {.entityTable = "items",
          .entityAlias = "i",
          .idColumn = "id",
          .titleColumn = "title",
          .createdAtColumn = "created_at",
          .updatedAtColumn = "updated_at",
          .deletedAtColumn = "deleted_at",
          .bodyColumn = "body",
          .ftsTable = "item_fts",
          .bm25Weights = {3, 1},
          .hashtagTable = "item_tags",
          .hashtagEntityIdColumn = "item_id",
          .hashtagTagColumn = "tag",
          .fieldColumns = {{"is", "state"}, {"project", "project_id"}, {"energy", "energy"}},
          .entityFilter = std::nullopt,
          .snippetColumn = 1};
}

}  // namespace ostrel::search::testing
