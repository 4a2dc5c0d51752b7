// inputLine fed arbitrary key streams at an arbitrary cursor position: the
// value keeps its rules and nothing is written outside the page.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hosts/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quendarilo::machine;
  using quendarilo::headless::Headless;
  if (size < 3) return 0;
  quendarilo::headless::Headless host(std::chrono::milliseconds(1));
  Machine& machine = host.machine();
  if (data[0] & 1) machine.setTextWidth(80);
  machine.locate(1 + data[1] % 25, 1 + data[2] % 80);
  int at = 0;
  for (std::size_t i = 3; i < size; ++i) {
    // A zero byte starts an extended key: the next byte is its scan code.
    const Key key = data[i] == 0 && i + 1 < size ? Key::extended(data[++i]) : Key::ordinary(data[i]);
    host.pressAt(std::chrono::milliseconds(++at), key);
  }
  host.pressAt(std::chrono::milliseconds(++at), Key::ordinary(code::kEnter));
  std::string value;
  for (;;) {
    value = machine.inputLine("?");
    if (host.keysLeft() == 0) break;  // an Enter inside the stream ended an earlier line
  }
  if (value.size() > static_cast<std::size_t>(kMaxInputLine)) std::abort();
  if (value.find(',') != std::string::npos || (!value.empty() && value.front() == ' ')) std::abort();
  const Console& console = machine.console();
  if (console.cursorRow() < 1 || console.cursorRow() > kRows || console.cursorColumn() < 1 ||
      console.cursorColumn() > console.width()) {
    std::abort();
  }
  return 0;
}
