// A display fed arbitrary messages: decoding never crashes, a message it takes
// encodes back to exactly its bytes (one layout, one way to write it), a
// refused one changes nothing on the screen, and the screen held always keeps
// the layout's rules.
//
// The input: one byte choosing the first screen's width, then messages, each
// a byte of framing, a u16 length and that many bytes. The display starts on
// a whole screen, and an odd framing byte puts the header of the next changes
// in front of the bytes, so that changes that apply are within easy reach.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "wire/screen_mirror.h"
#include "wire/wire.h"

namespace {

using namespace quendarilo::wire;

void check(bool holds) {
  if (!holds) std::abort();
}

void checkHeld(const ScreenMirror& mirror) {
  const int width = mirror.width();
  check(width == 40 || width == 80);
  check(mirror.cells().size() == static_cast<std::size_t>(kScreenRows * width));
  check(mirror.border() >= 0 && mirror.border() <= 15);
  if (mirror.cursorRow() == 0) {
    check(mirror.cursorColumn() == 0);
  } else {
    check(mirror.cursorRow() <= kScreenRows && mirror.cursorColumn() >= 1 && mirror.cursorColumn() <= width);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Receiver receiver;
  Screen first;
  first.number = data[0];
  first.width = (data[0] & 1) != 0 ? 80 : 40;
  first.cells.assign(static_cast<std::size_t>(kScreenRows * first.width), Cell{});
  check(receiver.receive(encode(first)).has_value());

  std::span<const std::uint8_t> rest(data + 1, size - 1);
  std::uint64_t received = 1;
  while (rest.size() >= 3) {
    const bool nextChanges = (rest[0] & 1) != 0;
    const std::size_t length = std::min<std::size_t>(rest[1] | (rest[2] << 8), rest.size() - 3);
    Bytes bytes;
    if (nextChanges) {
      const std::uint32_t number = receiver.mirror().number() + 1U;
      bytes = {kVersion, static_cast<std::uint8_t>(Kind::kChanges)};
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>((number >> (8 * i)) & 0xFF));
    }
    bytes.insert(bytes.end(), rest.begin() + 3, rest.begin() + 3 + static_cast<std::ptrdiff_t>(length));
    rest = rest.subspan(3 + length);

    const Screen before = receiver.mirror().held();
    const auto message = receiver.receive(bytes);
    ++received;
    check(receiver.accepted() + receiver.refused() == received);
    checkHeld(receiver.mirror());
    if (!message) {
      check(receiver.mirror().held() == before);
      continue;
    }
    const Bytes again = encode(*message);
    check(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
    if (const auto* changes = std::get_if<Changes>(&*message)) {
      check(receiver.mirror().number() == changes->number);
      for (const CellRun& run : changes->runs) {
        for (std::size_t i = 0; i < run.cells.size(); ++i)
          check(receiver.mirror().cells()[run.first + i] == run.cells[i]);
      }
    }
  }
  return 0;
}
