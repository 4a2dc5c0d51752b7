// A value, or the one line that says why there is none: what the network
// layer hands back for anything a stranger gave it (a link, a key, a server's
// answer), so a caller cannot take a refused value by mistake.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace quendarilo::net {

template <class T>
class Refusable {
 public:
  Refusable(T value) : value_(std::move(value)) {}  // NOLINT: a value converts, as std::optional's does
  static Refusable refused(std::string why) { return Refusable(std::move(why), 0); }

  explicit operator bool() const { return value_.has_value(); }
  // Only when there is a value (asserted by std::optional's own check).
  T& value() { return value_.value(); }
  const T& value() const { return value_.value(); }
  // Empty when there is a value.
  const std::string& refusal() const { return refusal_; }

 private:
  Refusable(std::string why, int /*tag*/) : refusal_(std::move(why)) {}

  std::optional<T> value_;
  std::string refusal_;
};

}  // namespace quendarilo::net
