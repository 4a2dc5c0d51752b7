// Keys typed by a program beside a person's: the person's key goes first, and
// the typist's waits for a read of its own, so a menu key opens its menu
// before the typist's key is in the buffer.
#include "machine/typist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"

namespace quendarilo::machine {
namespace {

// Types one key, `typed`, when first asked; keeps the person's keys it is told to.
class OneKeyTypist final : public Typist {
 public:
  OneKeyTypist(std::vector<std::string>& events, Key typed, bool admitsPerson)
      : events_(events), typed_(typed), admitsPerson_(admitsPerson) {}

  bool admits(const Key&) override { return admitsPerson_; }
  std::optional<Key> nextKey(Nanos) override {
    if (done_) return std::nullopt;
    done_ = true;
    events_.push_back("typist's key");
    return typed_;
  }
  std::optional<Nanos> nextKeyDue() const override { return std::nullopt; }

 private:
  std::vector<std::string>& events_;
  Key typed_;
  bool admitsPerson_;
  bool done_ = false;
};

struct Case {
  const char* what;
  Key personKey;
  bool admitted;
  std::vector<std::string> events;  // in the order they happen
};

TEST(Typist, APersonsKeyGoesFirstAndTheTypistsWaitsForAReadOfItsOwn) {
  const Key computerKey = Key::ordinary('c');
  const std::vector<Case> cases = {
      {"a menu key runs its handler before the typist's key is typed",
       functionKey(1),
       true,
       {"menu", "typist's key", "read c"}},
      {"an ordinary key is read before the typist's is typed",
       Key::ordinary('p'),
       true,
       {"read p", "typist's key", "read c"}},
      {"a key the typist keeps from the game leaves the read to the typist",
       Key::ordinary('p'),
       false,
       {"typist's key", "read c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Headless headless{std::chrono::milliseconds(1)};
    Machine& machine = headless.machine();
    std::vector<std::string> events;
    OneKeyTypist typist(events, computerKey, c.admitted);
    machine.attachTypist(&typist);
    machine.onFunctionKey(1, [&] { events.push_back("menu"); });
    machine.functionKeyOn(1);
    headless.press(c.personKey);

    for (std::string key = machine.pollKey(); !key.empty(); key = machine.pollKey()) events.push_back("read " + key);
    machine.attachTypist(nullptr);
    EXPECT_EQ(events, c.events);
  }
}

}  // namespace
}  // namespace quendarilo::machine
