// The saved game's reader fed arbitrary bytes: it never crashes and gives
// either a game or one short line saying what is wrong. A game it gives back
// writes and reads back the same, and resumes on a machine to a board that
// plays. The first byte picks the input: as it is, or as a body sealed with a
// correct header of either format read, so the body's checks are reached past
// the checksum.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/headless/headless.h"
#include "state/game.h"
#include "state/saved_game.h"

namespace {

std::string sealed(std::string_view body, int format) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", quendarilo::crc32(body));
  return "QUENDARILO-SAVE " + std::to_string(format) + " " + std::to_string(body.size()) + " " + crc + "\n" +
         std::string(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quendarilo;
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const int format = (data[0] & 2) != 0 ? kOldestSaveFormat : kSaveFormat;
  const std::string bytes = (data[0] & 1) != 0 ? sealed(rest, format) : std::string(rest);
  const SaveReading reading = readSave(bytes);

  if (!reading.game) {
    // One line, printable, short: it is shown after the file's name.
    if (reading.problem.empty() || reading.problem.size() > 160) std::abort();
    for (const char c : reading.problem) {
      if (c < 0x20 || c >= 0x7F) std::abort();
    }
    return 0;
  }
  if (!reading.problem.empty()) std::abort();
  const SaveReading again = readSave(writeSave(*reading.game));
  if (!again.game || !(*again.game == *reading.game)) std::abort();

  // The game goes on: its board drawn, a roll and a choice made.
  headless::Headless headless(std::chrono::microseconds(10));
  headless.setIdleLimit(std::chrono::seconds(1));
  Game game(headless.machine(), reading.game->options);
  headless.type(" \r \r");
  try {
    game.resumeGame(*reading.game);
  } catch (const headless::ScriptStalled&) {
  } catch (const machine::ProgramEnd&) {
  }
  return 0;
}
