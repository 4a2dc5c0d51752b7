// The game in progress kept in the page's storage (localStorage, under one
// key), so that a closed or reloaded window can go on from the last point the
// game was saved at.
//
// Rules:
// - Bytes go to the page as they are, one character a byte, and come back
//   the same; the store never reads them while the game runs.
// - A browser that refuses to store them (a private window, a full storage)
//   never stops the game: the store remembers it until a later save is
//   taken, and the host tells the player when the game ends. So does another
//   window of the page that keeps its own game: the first window keeps it,
//   and a second neither saves nor discards until the first is closed.
// - Reading gives nothing when the page holds no saved game or its storage
//   cannot be read, and never more than machine::kMaxSaveBytes + 1 bytes (so
//   that a reader sees a larger one as too large).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/save_store.h"

namespace quendarilo::web {

class PageSaveStore final : public machine::SaveStore {
 public:
  void save(std::string_view bytes) override;
  void discard() override;
  enum class Refusal { None, Storage, OtherWindow };
  // Why the last save was not kept, if it was not.
  Refusal refusal() const { return refusal_; }

 private:
  Refusal refusal_ = Refusal::None;
};

// What the page's storage holds for the game, as it was saved.
std::optional<std::string> keptSave();

// Sets the start panel's lines about the kept game: what it is (or why it
// cannot be played, or empty) with the button to go on with it when
// `canGoOn`, and a note on the last game (empty for none).
void offerKeptGame(bool canGoOn, const std::string& line, const std::string& note);

}  // namespace quendarilo::web
