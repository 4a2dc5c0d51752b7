// The music-string player fed arbitrary strings: it must never crash, hang or
// produce a note outside the speaker's range or of no length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "machine/music.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quendarilo::machine::MusicPlayer;
  MusicPlayer player;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Split at the first newline: settings must carry over between strings.
  const auto split = text.find('\n');
  for (std::string_view part : {text.substr(0, split), split == std::string_view::npos ? std::string_view{}
                                                                                       : text.substr(split + 1)}) {
    for (const auto& note : player.parse(part)) {
      if (note.frequencyHz != 0 && (note.frequencyHz < 60 || note.frequencyHz > 8000)) std::abort();
      if (!(note.soundSeconds >= 0) || !(note.silenceSeconds >= 0) || note.soundSeconds + note.silenceSeconds <= 0 ||
          note.soundSeconds + note.silenceSeconds > 30) {
        std::abort();
      }
    }
    if (player.octave() < 0 || player.octave() > 6) std::abort();
  }
  return 0;
}
