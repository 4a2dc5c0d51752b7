// What the speaker costs: CPU while it is open with nothing to play, CPU
// while it plays a long tone, and how fast the synthesiser renders. The
// device is ALSA's file plugin writing to /dev/null, so no sound card is
// needed and the writer still keeps to real time.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/audio/speaker.h"
#include "hosts/audio/synth.h"
#include "machine/real_clock.h"

namespace {

using namespace std::chrono_literals;
using quendarilo::machine::Nanos;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Share of one core the process uses while the main thread sleeps for `length`.
double cpuShare(std::chrono::duration<double> length) {
  const double cpuBefore = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(length);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (cpuSeconds() - cpuBefore) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quendarilo::machine;
  using namespace quendarilo::audio;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  const auto length = std::chrono::duration<double>(seconds);

  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("quendarilo-bench-" + std::to_string(getpid()) + ".conf");
  std::ofstream(config) << "pcm.!default { type file slave { pcm { type null } } file \"/dev/null\" format \"raw\" }\n";
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);

  RealClock clock;
  auto speaker = openSpeaker(clock);
  std::filesystem::remove(config);
  if (dynamic_cast<NoTones*>(speaker.get()) != nullptr) {
    std::fprintf(stderr, "bench_audio_speaker: the file device did not open\n");
    return 1;
  }

  std::this_thread::sleep_for(100ms);  // let the writer thread settle
  const double idle = cpuShare(length);
  speaker->play({440, clock.now(), std::chrono::duration_cast<Nanos>(length + 1s)});
  const double playing = cpuShare(length);
  speaker.reset();

  const SquareSynth synth(48000, Nanos{0});
  const std::vector<ToneSegment> segments = {{440, Nanos{0}, 3600s}};
  std::vector<std::int16_t> block(240);
  constexpr std::int64_t kRendered = 48000 * 60;
  const auto renderStart = std::chrono::steady_clock::now();
  for (std::int64_t at = 0; at < kRendered; at += static_cast<std::int64_t>(block.size())) {
    synth.render(segments, at, block);
  }
  const double renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - renderStart).count();

  std::printf("idle speaker:      %.3f%% of a core over %.1f s\n", idle * 100, seconds);
  std::printf("playing a tone:    %.3f%% of a core over %.1f s\n", playing * 100, seconds);
  std::printf("synthesiser:       60 s of 48 kHz sound in %.1f ms (%.0fx real time)\n", renderSeconds * 1e3,
              60 / renderSeconds);
  return 0;
}
