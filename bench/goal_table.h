// The benchmarks' table rows: a measure, its goal, what was measured and
// whether the goal was met, as bench/run prints them one under the other.
#pragma once

#include <cstdio>
#include <string>

inline void row(const std::string& measure, const std::string& goal, const std::string& measured, bool met) {
  std::printf("| %s | %s | %s | %s |\n", measure.c_str(), goal.c_str(), measured.c_str(), met ? "met" : "missed");
  std::fflush(stdout);
}

// One number in a printf pattern.
inline std::string format(const char* pattern, double value) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}
