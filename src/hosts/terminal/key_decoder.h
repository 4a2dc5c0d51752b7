// Turns the bytes a terminal sends into the PC keys the machine knows, as a
// pure function of the bytes and the time each arrived.
//
// Rules:
// - Printable ASCII is itself; CR and LF are Enter (13); BS and DEL are
//   Backspace (8); Tab is 9. Other control bytes are dropped.
// - UTF-8 letters become their code page 437 code when it has one (é, ü,
//   ñ ...); anything else is dropped. Without UTF-8, bytes from 160 up are
//   read as Latin-1.
// - Escape sequences: the terminal's own (from terminfo) first, then the
//   common forms of xterm, VTE, tmux, rxvt and the Linux console: CSI and SS3
//   arrows, Home, End, F1..F4, CSI n ~ keys, and ESC [ [ A..E. Modifiers are
//   ignored (Ctrl+Right is Right). Unknown sequences are dropped whole.
// - Escape followed by a digit within the escape delay (Alt+1 .. Alt+0) is
//   F1 .. F10. An Escape with nothing after it for the escape delay is the
//   Escape key; bytes after an unfinished sequence that timed out are read
//   as typed.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/host.h"
#include "machine/keys.h"

namespace quendarilo::terminal {

using machine::Key;
using machine::Nanos;

class KeyDecoder {
 public:
  struct Options {
    Nanos escapeDelay = std::chrono::milliseconds(25);
    bool utf8 = true;
    // Sequences the terminal says it sends, tried before the common forms.
    std::vector<std::pair<std::string, Key>> sequences;
  };

  explicit KeyDecoder(Options options);

  // Bytes that arrived at `at`.
  void feed(std::string_view bytes, Nanos at);
  // The next whole key by `now`, or nothing.
  std::optional<Key> next(Nanos now);
  // When bytes held back (a possible start of a sequence) must be decided,
  // or nothing when none are held.
  std::optional<Nanos> decisionTime() const;

 private:
  struct Step {
    std::size_t consumed = 0;  // 0: wait for more bytes
    std::optional<Key> key;
  };

  void decode(Nanos now);
  Step parse(bool force) const;
  Step parseEscape(bool force) const;
  Step parseUtf8() const;

  Options options_;
  std::string pending_;
  std::deque<Nanos> arrivals_;  // arrival time of each pending byte
  std::deque<Key> keys_;
};

}  // namespace quendarilo::terminal
