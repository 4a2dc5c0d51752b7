// Where a game in progress is kept between runs of the program. The game
// writes its own bytes (a versioned format with a checksum) and hands them
// over; the host keeps them where they belong: a private file on a terminal,
// the page's storage in a browser. The store never reads them back while the
// game runs: reading a saved game is the host's business at start-up.
#pragma once

#include <cstddef>
#include <string_view>

namespace quendarilo::machine {

// Far above any real save (under a kilobyte): a store refuses to read more,
// and a reader takes nothing bigger for a saved game.
inline constexpr std::size_t kMaxSaveBytes = 64 * 1024;

class SaveStore {
 public:
  virtual ~SaveStore() = default;
  // Keeps these bytes in place of whatever was kept. Never throws: a store
  // that cannot keep them remembers why, and its host tells the player when
  // the program ends.
  virtual void save(std::string_view bytes) = 0;
  // Forgets the kept game: it has ended, or the players abandoned it.
  virtual void discard() = 0;
};

}  // namespace quendarilo::machine
