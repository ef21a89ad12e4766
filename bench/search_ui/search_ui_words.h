// The words and tags of the search benchmarks' workspace, most frequent first; `Zipf` draws them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/zipf.h"

namespace searchui {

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
inline const std::string& word(std::size_t rank) { return words()[rank]; }
inline const std::string& tag(std::size_t rank) { return tags()[rank]; }

}  // namespace searchui
