// The key decoder fed raw terminal bytes: it must never crash or hang, every
// key it gives must be one the machine knows, no byte may stay held once the
// escape delay has passed, and how the bytes were split into reads at one
// moment must not change the keys.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/terminal/key_decoder.h"

namespace {

using quendarilo::machine::Key;
using quendarilo::terminal::KeyDecoder;
namespace scan = quendarilo::machine::scan;

bool knownKey(Key key) {
  if (!key.isExtended()) {
    // Printable ASCII, the four control keys, and code page 437 letters.
    const int c = key.code;
    return (c >= 0x20 && c != 0x7F) || c == 8 || c == 9 || c == 13 || c == 27;
  }
  if (key.scan >= scan::kF1 && key.scan <= scan::kF10) return true;
  switch (key.scan) {
    case scan::kHome:
    case scan::kUp:
    case scan::kPageUp:
    case scan::kLeft:
    case scan::kRight:
    case scan::kEnd:
    case scan::kDown:
    case scan::kPageDown:
    case scan::kInsert:
    case scan::kDelete:
      return true;
    default:
      return false;
  }
}

KeyDecoder::Options optionsFor(std::uint8_t flags) {
  KeyDecoder::Options options;
  options.utf8 = (flags & 1) != 0;
  if ((flags & 2) != 0) {
    // What an xterm's terminfo entry lists, overlapping the common forms.
    options.sequences = {{"\x1bOP", quendarilo::machine::functionKey(1)},
                         {"\x1b[15~", quendarilo::machine::functionKey(5)},
                         {"\x1b[21~", quendarilo::machine::functionKey(10)},
                         {"\x1bOA", Key::extended(scan::kUp)},
                         {"\x1b[1~", Key::extended(scan::kHome)}};
  }
  return options;
}

// Feeds the bytes at one moment, in reads of `chunk` bytes (0: all at once),
// then lets the escape delay pass and takes every key.
std::vector<Key> decode(std::uint8_t flags, std::string_view bytes, std::size_t chunk) {
  using std::chrono::milliseconds;
  KeyDecoder decoder(optionsFor(flags));
  const auto at = milliseconds(10);
  std::vector<Key> keys;
  if (chunk == 0) chunk = bytes.size() + 1;
  for (std::size_t i = 0; i < bytes.size(); i += chunk) {
    decoder.feed(bytes.substr(i, chunk), at);
    // Reading keys between reads must not change them either.
    while (const auto key = decoder.next(at)) keys.push_back(*key);
  }
  const auto later = at + milliseconds(1000);
  while (const auto key = decoder.next(later)) keys.push_back(*key);
  if (decoder.decisionTime()) std::abort();  // bytes held for ever
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<Key> whole = decode(flags, bytes, 0);
  if (whole.size() > bytes.size()) std::abort();
  for (const Key& key : whole) {
    if (!knownKey(key)) std::abort();
  }
  const std::size_t chunk = 1 + (flags >> 2) % 7;
  if (decode(flags, bytes, chunk) != whole) std::abort();
  return 0;
}
