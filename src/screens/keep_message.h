// The shared message arguments (msgRow, msg) belong to whatever the game was
// doing when a handler cut in; a handler keeps one of these so they are put
// back however it ends.
#pragma once

#include <string>

#include "state/game_state.h"

namespace quendarilo {

class KeepMessage {
 public:
  explicit KeepMessage(GameState& state) : state_(state), row_(state.msgRow), msg_(state.msg) {}
  ~KeepMessage() {
    state_.msgRow = row_;
    state_.msg = msg_;
  }
  KeepMessage(const KeepMessage&) = delete;
  KeepMessage& operator=(const KeepMessage&) = delete;

 private:
  GameState& state_;
  int row_;
  std::string msg_;
};

}  // namespace quendarilo
