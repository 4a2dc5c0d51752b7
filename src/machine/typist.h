// Keys typed by a program instead of a person: the computer players. The
// machine reads them at the same safe points as the host's keys and routes
// them the same way, so the traps, the key buffer and the safe points treat
// both alike. While it types, the typist also decides which of the host's
// keys still reach the machine.
#pragma once

#include <optional>

#include "machine/host.h"
#include "machine/keys.h"

namespace quendarilo::machine {

class Typist {
 public:
  virtual ~Typist() = default;
  // Whether a key the host read reaches the machine now.
  virtual bool admits(const Key& hostKey) = 0;
  // The key to type at this moment, or nothing. Asked once at every safe
  // point where none of the host's keys got through.
  virtual std::optional<Key> nextKey(Nanos now) = 0;
  // When the next key will be due, so a wait can end in time for it.
  virtual std::optional<Nanos> nextKeyDue() const = 0;
};

}  // namespace quendarilo::machine
