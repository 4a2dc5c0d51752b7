// The saved game on a terminal: one private file in the player's state
// folder, $XDG_STATE_HOME/quendarilo (~/.local/state/quendarilo when
// XDG_STATE_HOME is unset or not an absolute path).
//
// Rules:
// - The folder is made 0700 and the file 0600. A save goes to a temporary
//   file in the same folder, is flushed to disk and renamed over the old
//   one, and the folder is flushed: a crash at any moment leaves the old
//   save or the new one, whole.
// - One game at a time keeps the file: a game holds an exclusive lock on
//   the folder's "lock" file for its whole run. One that cannot take it
//   saves nothing.
// - The file is read as a plain file only: never through a symbolic link,
//   never more than machine::kMaxSaveBytes, never changed by reading. What is
//   wrong is one short sentence to follow the file's name.
// - Saving never holds the game: save() and discard() hand the file's next
//   state to a writer thread and return. Only the newest state is written;
//   finish() waits for it (a few seconds at most) before the program ends.
// - Nothing here throws. The first failure to save is kept for the end of
//   the program, when the player can be told.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "machine/save_store.h"

namespace quendarilo::terminal {

// The save folder the environment names, or empty when neither
// XDG_STATE_HOME nor HOME is an absolute path.
std::string saveFolderFromEnvironment();

// What went wrong, as a sentence about a file or folder: the path (which the
// caller shows safely) and what follows it ("is cut short (12 of 400 bytes)").
// An empty path means the sentence stands alone.
struct SaveProblem {
  std::string path;
  std::string what;
  bool none() const { return what.empty(); }
};

class SaveFile final : public machine::SaveStore {
 public:
  explicit SaveFile(std::string folder);
  ~SaveFile() override;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  // Makes the folder and takes the lock, once: the first save does it when
  // nobody did before. False, with problem() set, when the folder cannot be
  // made or used, or another game holds the lock.
  bool open();
  bool lockedElsewhere() const { return lockedElsewhere_; }

  enum class Found { Game, Nothing, Refused };
  struct Loaded {
    Found found = Found::Nothing;
    std::string bytes;
    SaveProblem problem;  // for Refused
  };
  // Reads the saved game; from then on the file counts as this run's game.
  Loaded load();

  void save(std::string_view bytes) override;
  void discard() override;
  // Waits until what was asked is on disk, at most `limit`; a file still
  // being written then is a problem. Call it before the program ends.
  void finish(std::chrono::milliseconds limit = std::chrono::seconds(5));

  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }
  // After finish: whether the file holds the game of this run, saved by it
  // or loaded and not discarded since.
  bool holdsGame() const { return ownsFile_ && problem().none(); }
  // After finish: why a save failed, the first time one did; empty while
  // none has.
  const SaveProblem& problem() const;
  // Whether the game ever asked to be saved (it reached the board).
  bool askedToSave() const { return askedToSave_; }

 private:
  struct Writer;
  void fail(std::string path, std::string what);
  // The file's next state: these bytes, or no file.
  void want(std::optional<std::string> bytes);
  // The writer thread: writes the newest state asked for until finished.
  static void writeWhatIsWanted(const std::shared_ptr<Writer>& writer, const std::string& folder,
                                const std::string& path);

  std::string folder_;
  std::string path_;
  int lockFd_ = -1;
  bool openTried_ = false;
  bool lockedElsewhere_ = false;
  bool ownsFile_ = false;
  bool askedToSave_ = false;
  SaveProblem problem_;
  // Shared with the writer thread, which may outlive a SaveFile whose disk hangs.
  std::shared_ptr<Writer> writer_;
  std::thread thread_;
};

}  // namespace quendarilo::terminal
