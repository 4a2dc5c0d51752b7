// The real audio path on a machine without a sound card: ALSA's file plugin
// over a null device writes what the speaker played to a WAV file. Each test
// points ALSA_CONFIG_PATH at its own configuration before opening the
// speaker; ALSA reloads its configuration when that path changes.
#include "hosts/audio/speaker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "hosts/audio/signal.h"
#include "machine/machine.h"
#include "machine/music.h"
#include "machine/null_hosts.h"
#include "machine/real_clock.h"

namespace quendarilo::machine {
namespace {

using namespace std::chrono_literals;
using audio::openSpeaker;
using audiotest::findBursts;
using audiotest::readWav;
using audiotest::Wav;

double secondsOf(Nanos n) { return std::chrono::duration<double>(n).count(); }

// A temporary directory holding an ALSA configuration that ALSA_CONFIG_PATH
// points at while the test runs.
class AlsaConfigured : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quendarilo-audio-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    wavPath_ = (dir_ / "out.wav").string();
    const char* old = std::getenv("ALSA_CONFIG_PATH");
    if (old != nullptr) oldConfigPath_ = old;
  }
  void TearDown() override {
    if (oldConfigPath_) {
      setenv("ALSA_CONFIG_PATH", oldConfigPath_->c_str(), 1);
    } else {
      unsetenv("ALSA_CONFIG_PATH");
    }
    std::filesystem::remove_all(dir_);
  }

  // A new file each time: ALSA reloads a configuration file only when its
  // name, inode or modification second changes.
  void useConfig(const std::string& text) {
    const std::string path = (dir_ / ("asound" + std::to_string(++configs_) + ".conf")).string();
    std::ofstream(path) << text;
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
  }
  void useWavDevice() {
    useConfig("pcm.!default {\n  type file\n  slave { pcm { type null } }\n  file \"" + wavPath_ +
              "\"\n  format \"wav\"\n}\n");
  }

  // Opens the speaker on the configured device; it must be a real one.
  std::unique_ptr<ToneSink> openWavSpeaker() {
    useWavDevice();
    std::unique_ptr<ToneSink> speaker = openSpeaker(clock_);
    EXPECT_EQ(dynamic_cast<NoTones*>(speaker.get()), nullptr) << "the file device did not open";
    return speaker;
  }

  Wav recorded() const {
    Wav wav = readWav(wavPath_);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_TRUE(wav.sampleRate == 44100 || wav.sampleRate == 48000) << wav.sampleRate;
    return wav;
  }

  RealClock clock_;
  std::filesystem::path dir_;
  std::string wavPath_;
  std::optional<std::string> oldConfigPath_;
  int configs_ = 0;
};

using SpeakerTest = AlsaConfigured;

TEST_F(SpeakerTest, AQueuedToneComesOutAtItsPitchForItsLength) {
  auto speaker = openWavSpeaker();
  speaker->play({440, clock_.now() + 20ms, 500ms});
  std::this_thread::sleep_for(900ms);
  speaker.reset();

  const Wav wav = recorded();
  const auto bursts = findBursts(wav.samples, wav.sampleRate);
  ASSERT_EQ(bursts.size(), 1U);
  EXPECT_NEAR(bursts[0].frequencyHz, 440, 440 * 0.02);
  EXPECT_NEAR(bursts[0].seconds, 0.5, 0.5 * 0.02);
}

TEST_F(SpeakerTest, AMusicStringPlaysItsNotesAtTheirPitchesAndLengths) {
  auto speaker = openWavSpeaker();
  NoDisplay display;
  NoKeys keys;
  Machine machine(Hosts{display, keys, clock_, *speaker}, 1ms);
  machine.playMusic("T120 O2 L8 C E G > C");
  std::this_thread::sleep_for(400ms);
  speaker.reset();

  const Wav wav = recorded();
  const auto bursts = findBursts(wav.samples, wav.sampleRate);
  const double pitches[] = {noteFrequency(2, 0), noteFrequency(2, 4), noteFrequency(2, 7), noteFrequency(3, 0)};
  ASSERT_EQ(bursts.size(), std::size(pitches));
  // An eighth note at tempo 120 lasts 0.25 s and sounds for 7/8 of it.
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(bursts[i].frequencyHz, pitches[i], pitches[i] * 0.02);
    EXPECT_NEAR(bursts[i].seconds, 0.25 * 7 / 8, 0.25 * 7 / 8 * 0.02);
    if (i > 0) {
      EXPECT_NEAR(bursts[i].startSeconds - bursts[i - 1].startSeconds, 0.25, 0.25 * 0.02);
    }
  }
}

TEST_F(SpeakerTest, StopCutsOffWhatIsQueued) {
  auto speaker = openWavSpeaker();
  const Nanos start = clock_.now();
  speaker->play({440, start, 1s});
  speaker->play({660, start + 1s, 1s});
  std::this_thread::sleep_for(300ms);
  speaker->stop();
  std::this_thread::sleep_for(600ms);
  speaker.reset();

  const Wav wav = recorded();
  const auto bursts = findBursts(wav.samples, wav.sampleRate);
  ASSERT_EQ(bursts.size(), 1U);
  EXPECT_GT(bursts[0].seconds, 0.2);
  EXPECT_LT(bursts[0].seconds, 0.45);
}

// The null device takes samples as fast as they come; the writer must still
// keep to real time, and stop writing once there is nothing to play.
TEST_F(SpeakerTest, TheStreamKeepsToRealTimeAndStopsWhenIdle) {
  auto speaker = openWavSpeaker();
  const Nanos opened = clock_.now();
  speaker->play({440, opened, 3s});
  std::this_thread::sleep_for(500ms);
  speaker.reset();
  const Wav cutShort = recorded();
  const double elapsed = secondsOf(clock_.now() - opened);
  const double written = static_cast<double>(cutShort.samples.size()) / cutShort.sampleRate;
  EXPECT_LE(written, elapsed + 0.05);
  EXPECT_GE(written, 0.4);

  std::filesystem::remove(wavPath_);
  speaker = openWavSpeaker();
  speaker->play({440, clock_.now(), 100ms});
  std::this_thread::sleep_for(2s);
  speaker.reset();
  const Wav idle = recorded();
  // The tone, a cushion of silence before it and a short linger after it; not the idle seconds.
  EXPECT_LT(static_cast<double>(idle.samples.size()) / idle.sampleRate, 0.6);
  EXPECT_EQ(findBursts(idle.samples, idle.sampleRate).size(), 1U);
}

// Captures what the process writes to its standard output and error.
class OutputCapture {
 public:
  explicit OutputCapture(const std::filesystem::path& file) : path_(file) {
    std::fflush(nullptr);
    saved_[0] = dup(1);
    saved_[1] = dup(2);
    std::FILE* sink = std::fopen(path_.c_str(), "w");
    dup2(fileno(sink), 1);
    dup2(fileno(sink), 2);
    std::fclose(sink);
  }
  std::string finish() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    dup2(saved_[0], 1);
    dup2(saved_[1], 2);
    close(saved_[0]);
    close(saved_[1]);
    std::ifstream in(path_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
  int saved_[2] = {-1, -1};
};

TEST_F(SpeakerTest, WithoutADeviceTheSpeakerIsSilentAndSaysNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> config;  // none: the path names a missing file
  };
  const Case cases[] = {
      {"no default device", std::string("# nothing here\n")},
      {"a card that does not exist", std::string("pcm.!default { type hw card 29 device 0 }\n")},
      {"a plugin that does not exist", std::string("pcm.!default { type quendarilo_missing_plugin }\n")},
      {"a configuration that is not there", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.config) {
      useConfig(*c.config);
    } else {
      setenv("ALSA_CONFIG_PATH", (dir_ / "missing.conf").c_str(), 1);
    }
    OutputCapture capture(dir_ / "output.txt");
    std::unique_ptr<ToneSink> speaker = openSpeaker(clock_);
    const bool silent = dynamic_cast<NoTones*>(speaker.get()) != nullptr;
    speaker->play({440, clock_.now(), 10ms});
    speaker->stop();
    speaker.reset();
    const std::string printed = capture.finish();
    EXPECT_TRUE(silent);
    EXPECT_EQ(printed, "");
  }
}

// The device's output goes into a pipe whose reader misbehaves: it never
// comes, it stops reading, or it goes away. Whatever it does, opening,
// playing and ending the speaker come back (the guard is generous: it only
// tells a hang from an answer), and the process is not ended by SIGPIPE.
TEST_F(SpeakerTest, AStalledOrVanishedOutputNeverHoldsOrEndsTheProgram) {
  enum class Reader { kNeverOpens, kStopsReading, kGoesAway };
  const std::pair<const char*, Reader> cases[] = {
      {"a reader that never opens", Reader::kNeverOpens},
      {"a reader that stops reading", Reader::kStopsReading},
      {"a reader that goes away", Reader::kGoesAway},
  };
  // Runs the work on a thread of its own: true when it returns within the
  // guard. A hung one is left behind, so the test reports instead of hanging.
  const auto answers = [](std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([work = std::move(work), done] {
      work();
      done->set_value();
    }).detach();
    return returned.wait_for(10s) == std::future_status::ready;
  };
  for (const auto& [name, reader] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::remove(wavPath_);
    ASSERT_EQ(mkfifo(wavPath_.c_str(), 0600), 0);
    int readEnd = -1;
    if (reader != Reader::kNeverOpens) {
      readEnd = open(wavPath_.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(readEnd, 0);
    }
    useWavDevice();
    auto speaker = std::make_shared<std::unique_ptr<ToneSink>>();
    if (!answers([speaker, this] { *speaker = openSpeaker(clock_); })) {
      ADD_FAILURE() << "opening hung";
      continue;
    }
    if (reader == Reader::kGoesAway) {
      // Some of the stream first, so the writer is surely writing when the reader leaves.
      (*speaker)->play({440, clock_.now(), 2s});
      std::this_thread::sleep_for(200ms);
      char buffer[4096];
      while (read(readEnd, buffer, sizeof buffer) > 0) {
      }
      close(readEnd);
      readEnd = -1;
    }
    // Seconds of tone: far more than the pipe holds.
    for (int second = 0; second < 4; ++second) (*speaker)->play({440, clock_.now() + 1s * second, 1s});
    std::this_thread::sleep_for(1500ms);
    (*speaker)->play({660, clock_.now(), 100ms});
    EXPECT_TRUE(answers([speaker] {
      (*speaker)->stop();
      speaker->reset();
    })) << "ending hung";
    if (readEnd >= 0) close(readEnd);
  }
}

}  // namespace
}  // namespace quendarilo::machine
