// The scripted players answer a prompt once, when it comes into view.
#pragma once

namespace quendarilo::testing {

// True when `now` is true and was false at the last look; `high` keeps the look.
inline bool risingEdge(bool& high, bool now) {
  const bool rising = now && !high;
  high = now;
  return rising;
}

}  // namespace quendarilo::testing
