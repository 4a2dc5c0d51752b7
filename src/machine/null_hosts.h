// Hosts that do nothing: a display that shows nothing, a key source that is
// never typed on, a tone sink that drops every tone and a log nobody reads. The machine's own
// schedule keeps time without them, so a silent game keeps its pace. The
// speaker falls back on NoTones without a device; benchmarks and tests that
// need no terminal use all three.
#pragma once

#include <optional>

#include "machine/host.h"

namespace quendarilo::machine {

class NoDisplay final : public Display {
 public:
  void present(const Console&) override {}
};

class NoKeys final : public KeySource {
 public:
  std::optional<Key> nextKey() override { return std::nullopt; }
};

class NoTones final : public ToneSink {
 public:
  void play(const ToneSegment&) override {}
  void stop() override {}
};

class NoLog final : public LogSink {
 public:
  void line(std::string_view) override {}
};

}  // namespace quendarilo::machine
