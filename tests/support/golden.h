// Golden text files: a whole screen compared with a dump checked into
// tests/golden/. A missing or different golden fails the test and writes the
// actual text beside it as <name>.txt.actual, so a reviewer can diff it and,
// only when the change is meant, copy it over the golden.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace quendarilo::testing {

inline std::filesystem::path goldenPath(std::string_view name) {
  return std::filesystem::path(QUENDARILO_TEST_DATA) / "golden" / (std::string(name) + ".txt");
}

// Compares `actual` with tests/golden/<name>.txt. Reports the first line that
// differs, so the failure reads without opening the files.
inline void expectMatchesGolden(std::string_view name, const std::string& actual) {
  const std::filesystem::path golden = goldenPath(name);
  std::filesystem::path actualPath = golden;
  actualPath += ".actual";

  std::ifstream in(golden, std::ios::binary);
  std::ostringstream expected;
  if (in) expected << in.rdbuf();
  if (in && expected.str() == actual) {
    std::filesystem::remove(actualPath);  // a stale one from an earlier failure
    return;
  }

  std::filesystem::create_directories(golden.parent_path());
  std::ofstream(actualPath, std::ios::binary) << actual;
  if (!in) {
    ADD_FAILURE() << "no golden file " << golden << "; the actual text is in " << actualPath;
    return;
  }

  std::istringstream want(expected.str());
  std::istringstream got(actual);
  std::string wantLine;
  std::string gotLine;
  for (int line = 1;; ++line) {
    const bool hasWant = static_cast<bool>(std::getline(want, wantLine));
    const bool hasGot = static_cast<bool>(std::getline(got, gotLine));
    if (!hasWant && !hasGot) break;
    if (hasWant != hasGot || wantLine != gotLine) {
      ADD_FAILURE() << golden << " differs first at line " << line
                    << "\n  golden: " << (hasWant ? wantLine : "<end of file>")
                    << "\n  actual: " << (hasGot ? gotLine : "<end of file>") << "\nthe actual text is in "
                    << actualPath;
      return;
    }
  }
  // Same lines, different bytes (a final newline).
  ADD_FAILURE() << golden << " differs in its line endings; the actual text is in " << actualPath;
}

}  // namespace quendarilo::testing
