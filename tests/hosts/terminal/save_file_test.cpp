// The terminal's save file: where the environment puts it, one game at a
// time by its lock, saves replaced whole, and only this run's game removed.
#include "hosts/terminal/save_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quendarilo::terminal {
namespace {

namespace fs = std::filesystem;

struct TemporaryFolder {
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "quendarilo-savefile-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Sets an environment variable for one scope (nullptr unsets it).
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(SaveFile, TheFolderComesFromXdgStateHomeOrHome) {
  struct Case {
    const char* state;
    const char* home;
    std::string folder;
  };
  for (const Case& c : {Case{"/x/state", "/home/p", "/x/state/quendarilo"},
                        Case{nullptr, "/home/p", "/home/p/.local/state/quendarilo"},
                        // Relative paths are not where a player's state lives.
                        Case{"state", "/home/p", "/home/p/.local/state/quendarilo"},
                        Case{"", "relative", ""}, Case{nullptr, nullptr, ""}}) {
    const Environment state("XDG_STATE_HOME", c.state);
    const Environment home("HOME", c.home);
    EXPECT_EQ(saveFolderFromEnvironment(), c.folder) << (c.state ? c.state : "(unset)");
  }
}

TEST(SaveFile, SavesReplaceTheFileWholeAndOnlyThisRunsGameIsRemoved) {
  TemporaryFolder root;
  const fs::path folder = root.path / "deeper" / "quendarilo";
  SaveFile file(folder.string());
  ASSERT_TRUE(file.open()) << file.problem().what;
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(root.path / "deeper").permissions() & fs::perms::all, fs::perms::owner_all);

  // A save from an earlier run stays until this run saves or is told to forget its own.
  std::ofstream(folder / "game") << "earlier";
  file.discard();
  file.finish();
  EXPECT_EQ(contents(folder / "game"), "earlier");

  // Saves are written by a thread of their own; finish waits for the newest.
  file.save("first");
  file.save("second");
  file.finish();
  EXPECT_EQ(contents(folder / "game"), "second");
  EXPECT_TRUE(file.holdsGame());
  // Nothing but the save and the lock: no temporary file is left behind.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"game", "lock"}));

  file.discard();
  file.finish();
  EXPECT_FALSE(fs::exists(folder / "game"));
  EXPECT_FALSE(file.holdsGame());
  EXPECT_TRUE(file.problem().none());
}

TEST(SaveFile, ASecondGameCannotTakeTheLockAndSavesNothing) {
  TemporaryFolder root;
  SaveFile first(root.path.string());
  ASSERT_TRUE(first.open());
  first.save("first game");
  first.finish();

  SaveFile second(root.path.string());
  EXPECT_FALSE(second.open());
  EXPECT_TRUE(second.lockedElsewhere());
  second.save("second game");
  EXPECT_TRUE(second.askedToSave());
  EXPECT_FALSE(second.holdsGame());
  EXPECT_EQ(second.problem().path, root.path.string());
  EXPECT_EQ(second.problem().what, "is in use by another quendarilo");
  EXPECT_EQ(contents(root.path / "game"), "first game");
}

TEST(SaveFile, ReadsOnlyAPlainFileOfASavesSize) {
  TemporaryFolder root;
  SaveFile file(root.path.string());
  EXPECT_EQ(file.load().found, SaveFile::Found::Nothing);

  std::ofstream(root.path / "game", std::ios::binary) << "QUENDARILO-SAVE bytes";
  const SaveFile::Loaded loaded = file.load();
  EXPECT_EQ(loaded.found, SaveFile::Found::Game);
  EXPECT_EQ(loaded.bytes, "QUENDARILO-SAVE bytes");
  EXPECT_TRUE(file.holdsGame());

  fs::resize_file(root.path / "game", machine::kMaxSaveBytes + 1);
  EXPECT_EQ(file.load().problem.what,
            "is too large to be a saved game (" + std::to_string(machine::kMaxSaveBytes + 1) + " bytes)");
}

}  // namespace
}  // namespace quendarilo::terminal
