// The Zipf law the search benchmarks draw words and tags by: rank r of n comes with a weight of
// 1 / (r + 1), so a few ranks are common and most are rare.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

class Zipf {
 public:
  explicit Zipf(std::size_t n) {
    double sum = 0;
    for (std::size_t r = 0; r < n; ++r) cumulative_.push_back(sum += 1.0 / static_cast<double>(r + 1));
  }
  std::size_t operator()(std::mt19937_64& rng) const {
    const double x = std::uniform_real_distribution<double>(0, cumulative_.back())(rng);
    return static_cast<std::size_t>(std::lower_bound(cumulative_.begin(), cumulative_.end(), x) - cumulative_.begin());
  }

 private:
  std::vector<double> cumulative_;
};
