// The words and tags of the search benchmarks' workspace, most frequent first; `Zipf` draws them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/zipf.h"

namespace searchui {

// The list is built on the first call and kept until the program ends, so references into it stay
// valid. A word's position is its rank: moving or inserting one changes what the same seed writes
// and what the queries below ask for.
inline const std::vector<std::string>& words() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> w = {
        "the", "and", "to", "of", "a", "in", "was", "for", "with", "on", "it", "that", "today", "then", "we",
        "work", "meeting", "call", "team", "review", "coffee", "walk", "lunch", "plan", "notes", "morning",
        "evening", "project", "draft", "email", "reading", "book", "idea", "week", "design", "code", "bug",
        "release", "train", "rain", "garden", "kitchen", "dinner", "friend", "family", "doctor", "gym", "run",
        "sleep", "music", "movie", "trip", "market", "budget", "invoice", "client", "sketch", "paint",
        "letter", "river", "forest", "mountain", "harbour", "violin", "lantern", "compass", "glacier"};
    const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "be", "da", "fu", "go", "hi", "ja", "pe", "zo"};
    // Three nested loops over 16 syllables append 4096 made-up words, "kakaka" to "zozozo", after
    // the 67 real ones, giving the rare end its length of 4163 in all.
    for (const char* a : syllables)
      for (const char* b : syllables)
        for (const char* c : syllables) w.push_back(std::string(a) + b + c);
    return w;
  }();
  return list;
}

inline const std::vector<std::string>& tags() {
  static const std::vector<std::string> list = {
      "work", "home", "health", "books", "ideas", "family", "travel", "money", "garden", "music",
      "meeting", "learning", "sport", "friends", "writing", "cooking", "design", "code", "errand", "film",
      "kids", "house", "car", "doctor", "gratitude", "retro", "hiring", "ops", "launch", "research",
      "podcast", "photos", "bikes", "art", "chess", "hike", "sleep", "focus", "planning", "review"};
  return list;
}

inline std::size_t wordCount() { return words().size(); }
inline std::size_t tagCount() { return tags().size(); }
// The rank is not checked: it must be below wordCount(), as it must be below tagCount() for a tag.
inline const std::string& word(std::size_t rank) { return words()[rank]; }
inline const std::string& tag(std::size_t rank) { return tags()[rank]; }

// The workspace's newest entry, 2025-12-09.
constexpr std::int64_t kNewestMs = 1'765'290'000'000;
// Seven fixed queries plus one for each of the seven letters of "meeting"; a new case in query()
// must raise this and shift the prefix arithmetic.
constexpr int kQueries = 14;

// The timed queries, 0 to kQueries - 1: a common word, a rare word, two words, a tag, a tag
// left out with a word, a date, a field, then "meeting" typed letter by letter.
inline std::string query(int which) {
  using namespace std::chrono;
  // Counted back from the newest entry, not from today's clock, so the query stays the same on any
  // day: 2025-12-09 less 30 days gives "after:2025-11-09". The floor drops the time of day, which
  // year_month_day cannot take.
  const year_month_day day{floor<days>(sys_time<milliseconds>(milliseconds(kNewestMs)) - days(30))};
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  switch (which) {
    case 0: return word(0);
    // Rank 4063 of 4163, the made-up word "zodahi".
    case 1: return word(wordCount() - 100);
    case 2: return "meeting coffee";
    case 3: return "#" + tag(0);
    case 4: return "-#" + tag(0) + " review";
    case 5: return std::string("after:") + date;
    case 6: return "has:title";
    // 7 gives one letter, "m", and 13 all seven.
    default: return std::string("meeting").substr(0, static_cast<std::size_t>(which - 6));  // m, me, … meeting
  }
}

}  // namespace searchui
