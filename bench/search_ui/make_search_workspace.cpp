// Writes a workspace database for the search benchmarks through the core's facades:
// `entries` journal entries over three years, with words and tags drawn by a Zipf law (a few words
// in nearly every entry, most in a handful), a title on one in ten, and a thousand wiki pages and
// two thousand task items of the same words. The same seed gives the same workspace.
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "OstrelBinding/ostrel_records.h"
#include "OstrelShell/Workspace/workspace_store.h"
#include "bench/search_ui/search_ui_words.h"

namespace {

using namespace ostrel::binding::records;

constexpr int64_t kNewest = 1'765'290'000'000;  // 2025-12-09
constexpr int64_t kThreeYears = 3LL * 365 * 86'400'000;

std::string sentence(std::mt19937_64& rng, const Zipf& words, int count) {
  std::string text;
  for (int w = 0; w < count; ++w) text += (w == 0 ? "" : " ") + std::string(searchui::word(words(rng)));
  return text;
}

std::string tagged(std::mt19937_64& rng, const Zipf& tags, std::string text) {
  const int count = static_cast<int>(rng() % 3);  // none, one or two
  for (int t = 0; t < count; ++t) text += " #" + std::string(searchui::tag(tags(rng)));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <data-folder> <entries>\n", argv[0]);
    return 2;
  }
  const QString data = QString::fromLocal8Bit(argv[1]);
  const int entries = std::atoi(argv[2]);
  const auto url = ostrel::workspace::WorkspaceStore::defaultWorkspaceURL("default", data);
  if (!url) {
    std::fprintf(stderr, "no workspace file in %s\n", argv[1]);
    return 1;
  }
  QDir().mkpath(QFileInfo(*url).absolutePath());
  ostrel::workspace::WorkspaceStore::open(*url);
  const std::string path = url->toStdString();
  const RecordTable journal{"documents", "document_tags", "document_id", 200'000, "log", "documents_fts", "revisions"};
  const auto records = RecordsFacade::open(path, "bench", journal);
  const auto documents = DocumentsFacade::open(path, "bench");
  const auto items = ItemsFacade::open(path);

  std::mt19937_64 rng(20251209);
  const Zipf words(searchui::wordCount());
  const Zipf tags(searchui::tagCount());
  int64_t lamport = 1;
  // Pages first: a new top-level page is placed among the documents already there.
  for (int i = 0; i < 1000; ++i) {
    const std::string body = "# " + sentence(rng, words, 3) + "\n" + tagged(rng, tags, sentence(rng, words, 60));
    documents->createPage(std::nullopt, body, "page-" + std::to_string(i), kNewest - i * 3'600'000LL, lamport++);
  }
  for (int i = 0; i < 2000; ++i) {
    const int64_t at = kNewest - i * 1'800'000LL;
    std::string itemTags;
    for (int t = static_cast<int>(rng() % 3); t > 0; --t) {
      const std::string tag = "\"" + searchui::tag(tags(rng)) + "\"";
      if (itemTags.find(tag) != std::string::npos) continue;  // the core refuses a tag named twice
      itemTags += (itemTags.empty() ? "" : ",") + tag;
    }
    items->upsert("{\"id\":\"item-" + std::to_string(i) + "\",\"body\":\"" + sentence(rng, words, 6) +
                  "\",\"state\":\"next\",\"tags\":[" + itemTags + "],\"people\":[],\"createdAt\":" +
                  std::to_string(at) + ",\"updatedAt\":" + std::to_string(at) + "}");
  }
  for (int i = 0; i < entries; ++i) {
    const int64_t at = kNewest - kThreeYears * (entries - 1 - i) / std::max(entries - 1, 1);
    std::string body = tagged(rng, tags, sentence(rng, words, 8 + static_cast<int>(rng() % 40)));
    if (i % 10 == 0) body = "# " + sentence(rng, words, 3) + "\n" + body;
    records->create(body, "entry-" + std::to_string(i), at, lamport++);
  }
  std::printf("%s\n", path.c_str());
  return 0;
}
