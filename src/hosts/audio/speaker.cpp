#include "hosts/audio/speaker.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "hosts/audio/synth.h"

namespace quendarilo::audio {

using machine::Nanos;
using machine::NoTones;
using machine::TimeSource;
using machine::ToneSegment;
using machine::ToneSink;

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr unsigned kPreferredRate = 48000;
// The writer renders the stream in blocks this long; a block is rendered once
// its time is over, so a tone starts about one block late.
constexpr Nanos kBlock = 5ms;
// Silence written ahead of the first block whenever the stream (re)starts:
// the writer's wake-ups may be late by this much before the device starves.
constexpr Nanos kCushion = 15ms;
constexpr Nanos kDeviceBuffer = 60ms;
// The stream keeps running through gaps this short, such as those between a
// marble's steps, instead of stopping and starting around every sound.
constexpr Nanos kLinger = 250ms;
// A device slower than real time, or a stalled writer, is let fall behind by
// at most this much; then the stream skips to the present.
constexpr Nanos kMaxLag = 100ms;
// Underruns in a row within one block before the device counts as broken.
constexpr int kMaxRecoveries = 4;

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct Device {
  PcmHandle pcm;
  unsigned rate = 0;
};

snd_pcm_uframes_t framesOf(Nanos length, unsigned rate) {
  return static_cast<snd_pcm_uframes_t>(std::chrono::duration<double>(length).count() * rate);
}

std::optional<Device> openDefaultDevice() {
  snd_pcm_t* raw = nullptr;
  // Opened without blocking, so a busy device is a failure, not a hang.
  if (snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return std::nullopt;
  Device device{PcmHandle(raw)};
  snd_pcm_t* pcm = device.pcm.get();
  if (snd_pcm_nonblock(pcm, 0) < 0) return std::nullopt;

  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = kPreferredRate;
  if (snd_pcm_hw_params_any(pcm, hw) < 0 || snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||  // the host's own byte order
      snd_pcm_hw_params_set_channels(pcm, hw, 1) < 0 || snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) < 0 ||
      snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 || rate == 0) {
    return std::nullopt;
  }
  snd_pcm_uframes_t period = framesOf(kBlock, rate);
  snd_pcm_uframes_t buffer = framesOf(kDeviceBuffer, rate);
  // Near values are wishes; whatever the device settles on still works.
  snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
  snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
  if (snd_pcm_hw_params(pcm, hw) < 0) return std::nullopt;
  if (snd_pcm_hw_params_get_buffer_size(hw, &buffer) < 0) return std::nullopt;

  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
      snd_pcm_sw_params_set_start_threshold(pcm, sw, std::min(framesOf(kCushion, rate), buffer)) < 0 ||
      snd_pcm_sw_params(pcm, sw) < 0) {
    return std::nullopt;
  }
  device.rate = rate;
  return device;
}

// One writer thread turns the schedule into the device's sample stream.
//
// Rules:
// - The stream's sample clock is anchored to the monotonic clock at open;
//   a sample is written only once its time has passed, so the stream never
//   runs ahead of real time by more than the device's buffer, whatever rate
//   the device consumes at.
// - With nothing to play the thread stops the stream and sleeps until play()
//   wakes it: an idle game costs no CPU. A restarted stream picks up where
//   its first sound starts (the present, unless the wake-up was late),
//   behind a cushion of silence.
// - play() and stop() only touch the queue under the mutex; the device is
//   touched by the writer thread alone.
// - Any device error that recovery cannot mend makes the speaker silent.
class AlsaSpeaker final : public ToneSink {
 public:
  AlsaSpeaker(Device device, TimeSource& clock)
      : pcm_(std::move(device.pcm)),
        synth_(static_cast<int>(device.rate), clock.now()),
        steadyOrigin_(SteadyClock::now()),
        block_(std::max<snd_pcm_uframes_t>(framesOf(kBlock, device.rate), 1)),
        cushion_(framesOf(kCushion, device.rate), 0) {
    writer_ = std::thread([this] { run(); });
  }

  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  ~AlsaSpeaker() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    writer_.join();
  }

  void play(const ToneSegment& segment) override {
    {
      std::lock_guard lock(mutex_);
      if (failed_) return;
      pending_.push_back(segment);
    }
    wake_.notify_one();
  }

  void stop() override {
    {
      std::lock_guard lock(mutex_);
      pending_.clear();
      cutOff_ = true;
    }
    wake_.notify_one();
  }

 private:
  // The game's clock, read without calling into the TimeSource from this thread.
  Nanos clockNow() const { return synth_.origin() + (SteadyClock::now() - steadyOrigin_); }
  SteadyClock::time_point steadyAt(Nanos time) const {
    return steadyOrigin_ + std::chrono::duration_cast<SteadyClock::duration>(time - synth_.origin());
  }

  void run() {
    std::vector<std::int16_t> samples(block_);
    std::vector<ToneSegment> window;
    std::optional<Nanos> silentSince;
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (cutOff_) {
        cutOff_ = false;
        if (streaming_) endStream(lock);
        continue;
      }
      if (!streaming_) {
        if (pending_.empty()) {
          wake_.wait(lock);
          continue;
        }
        // From the first sound's start, so a late wake-up delays it rather than cutting its beginning off.
        const Nanos now = clockNow();
        Nanos from = now;
        for (const ToneSegment& s : pending_) from = std::min(from, s.start);
        next_ = synth_.sampleAt(std::max(from, now - kMaxLag));
        streaming_ = true;
        silentSince.reset();
      }

      const auto blockFrames = static_cast<std::int64_t>(block_);
      const Nanos blockEnd = synth_.timeOf(next_ + blockFrames);
      const Nanos now = clockNow();
      if (now < blockEnd) {
        wake_.wait_until(lock, steadyAt(blockEnd));
        continue;
      }
      if (now - blockEnd > kMaxLag) {
        next_ = synth_.sampleAt(now) - blockFrames;
        continue;
      }

      const Nanos blockStart = synth_.timeOf(next_);
      std::erase_if(pending_, [&](const ToneSegment& s) { return s.start + s.duration <= blockStart; });
      if (!pending_.empty()) {
        silentSince.reset();
      } else if (!silentSince) {
        silentSince = blockStart;
      } else if (blockStart - *silentSince >= kLinger) {
        endStream(lock);
        continue;
      }
      window.clear();
      std::copy_if(pending_.begin(), pending_.end(), std::back_inserter(window),
                   [&](const ToneSegment& s) { return s.start < blockEnd; });

      lock.unlock();
      synth_.render(window, next_, samples);
      const bool written = feed(samples);
      lock.lock();
      next_ += blockFrames;
      if (!written) {
        // Quietly silent from here on; the game does not notice.
        failed_ = true;
        streaming_ = false;
        pending_.clear();
      }
    }
    if (streaming_ && !failed_) snd_pcm_drop(pcm_.get());
  }

  // Drops what the device still holds (silence, or a cut-off sound).
  void endStream(std::unique_lock<std::mutex>& lock) {
    streaming_ = false;
    if (failed_) return;
    lock.unlock();
    snd_pcm_drop(pcm_.get());
    restart_ = true;
    lock.lock();
  }

  // Writes a block, starting the device behind a cushion of silence when it
  // is not running, and recovering from underruns and suspends.
  bool feed(std::span<const std::int16_t> block) {
    std::span<const std::int16_t> cushion;
    int recoveries = 0;
    while (!block.empty()) {
      if (restart_) {
        if (snd_pcm_prepare(pcm_.get()) < 0) return false;
        restart_ = false;
        cushion = cushion_;
      }
      std::span<const std::int16_t>& part = cushion.empty() ? block : cushion;
      const snd_pcm_sframes_t written = snd_pcm_writei(pcm_.get(), part.data(), part.size());
      if (written >= 0) {
        part = part.subspan(static_cast<std::size_t>(written));
        continue;
      }
      if (++recoveries > kMaxRecoveries || snd_pcm_recover(pcm_.get(), static_cast<int>(written), 1) < 0) {
        return false;
      }
      restart_ = true;
    }
    return true;
  }

  PcmHandle pcm_;
  const SquareSynth synth_;
  const SteadyClock::time_point steadyOrigin_;
  const snd_pcm_uframes_t block_;
  const std::vector<std::int16_t> cushion_;

  // Writer thread only.
  std::int64_t next_ = 0;  // the next sample of the stream to write
  bool restart_ = true;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<ToneSegment> pending_;
  bool streaming_ = false;
  bool cutOff_ = false;
  bool failed_ = false;
  bool quit_ = false;
  std::thread writer_;
};

}  // namespace

std::unique_ptr<ToneSink> openSpeaker(TimeSource& clock) {
  // Before anything else of ALSA: the terminal is the game's screen.
  snd_lib_error_set_handler(&ignoreAlsaError);
  std::optional<Device> device = openDefaultDevice();
  if (!device) return std::make_unique<NoTones>();
  try {
    return std::make_unique<AlsaSpeaker>(std::move(*device), clock);
  } catch (const std::system_error&) {
    return std::make_unique<NoTones>();  // no thread to write with
  }
}

}  // namespace quendarilo::audio
