#include "hosts/audio/speaker.h"

#include <alsa/asoundlib.h>

#include <pthread.h>

#include <algorithm>
#include <csignal>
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
// How long the game waits for the device at its start, then at its end; and
// how long one write may take before the device counts as stalled.
constexpr Nanos kOpenWait = 500ms;
constexpr Nanos kEndWait = 300ms;
constexpr Nanos kStallLimit = 500ms;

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

// One writer thread opens the device and turns the schedule into its sample
// stream.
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
//   opened, written and closed by the writer thread alone, which blocks the
//   process's signals: a reader of the device's output that goes away gives
//   its write an error, never a fatal SIGPIPE.
// - The game never waits on the device for long: opening waits kOpenWait at
//   most, a write stuck for kStallLimit makes the speaker silent for good,
//   and the speaker's end waits kEndWait for the thread, then leaves it to
//   the process's end. The thread's state is shared, so a thread left behind
//   never touches freed memory.
// - Any device error that recovery cannot mend makes the speaker silent.
class Writer {
 public:
  enum class Opening { kWaiting, kOpened, kFailed };

  Writer(Nanos origin, SteadyClock::time_point steadyOrigin) : origin_(origin), steadyOrigin_(steadyOrigin) {}

  // The writer thread's whole life.
  void run() {
    blockSignals();
    std::optional<Device> device = openDefaultDevice();
    {
      std::lock_guard lock(mutex_);
      if (device && !abandoned_) {
        pcm_ = std::move(device->pcm);
        synth_.emplace(static_cast<int>(device->rate), origin_);
        block_ = std::max<snd_pcm_uframes_t>(framesOf(kBlock, device->rate), 1);
        cushion_.assign(framesOf(kCushion, device->rate), 0);
        opening_ = Opening::kOpened;
      } else {
        opening_ = Opening::kFailed;
      }
    }
    changed_.notify_all();
    if (pcm_) stream();
    pcm_.reset();  // the file plugin finishes its file here
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }

  // Waits up to `limit` for the device to open; false when it did not (it
  // failed, or is still opening and is given up).
  bool waitOpened(Nanos limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [this] { return opening_ != Opening::kWaiting; });
    if (opening_ == Opening::kOpened) return true;
    abandoned_ = true;
    quit_ = true;
    return false;
  }

  // Asks the thread to end; true once it has, within `limit`.
  bool end(Nanos limit) {
    std::unique_lock lock(mutex_);
    quit_ = true;
    changed_.notify_all();
    return changed_.wait_for(lock, limit, [this] { return finished_; });
  }

  void play(const ToneSegment& segment) {
    {
      std::lock_guard lock(mutex_);
      if (failed_ || stalled(lock)) return;
      pending_.push_back(segment);
    }
    changed_.notify_all();
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      pending_.clear();
      cutOff_ = true;
    }
    changed_.notify_all();
  }

 private:
  static void blockSignals() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT, SIGCHLD, SIGALRM}) {
      sigaddset(&blocked, signal);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  }

  // A write that has not come back for kStallLimit: the device has stalled,
  // and the speaker falls silent rather than queue sounds nobody will hear.
  bool stalled(const std::lock_guard<std::mutex>&) {
    if (!writingSince_ || SteadyClock::now() - *writingSince_ < kStallLimit) return false;
    failed_ = true;
    pending_.clear();
    return true;
  }

  // The game's clock, read without calling into the TimeSource from this thread.
  Nanos clockNow() const { return origin_ + (SteadyClock::now() - steadyOrigin_); }
  SteadyClock::time_point steadyAt(Nanos time) const {
    return steadyOrigin_ + std::chrono::duration_cast<SteadyClock::duration>(time - origin_);
  }

  void stream() {
    const SquareSynth& synth = *synth_;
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
          changed_.wait(lock);
          continue;
        }
        // From the first sound's start, so a late wake-up delays it rather than cutting its beginning off.
        const Nanos now = clockNow();
        Nanos from = now;
        for (const ToneSegment& s : pending_) from = std::min(from, s.start);
        next_ = synth.sampleAt(std::max(from, now - kMaxLag));
        streaming_ = true;
        silentSince.reset();
      }

      const auto blockFrames = static_cast<std::int64_t>(block_);
      const Nanos blockEnd = synth.timeOf(next_ + blockFrames);
      const Nanos now = clockNow();
      if (now < blockEnd) {
        changed_.wait_until(lock, steadyAt(blockEnd));
        continue;
      }
      if (now - blockEnd > kMaxLag) {
        next_ = synth.sampleAt(now) - blockFrames;
        continue;
      }

      const Nanos blockStart = synth.timeOf(next_);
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

      writingSince_ = SteadyClock::now();
      lock.unlock();
      synth.render(window, next_, samples);
      const bool written = feed(samples);
      lock.lock();
      writingSince_.reset();
      next_ += blockFrames;
      if (!written) {
        // Quietly silent from here on; the game does not notice.
        failed_ = true;
        streaming_ = false;
        pending_.clear();
      }
    }
    if (streaming_ && !failed_) {
      lock.unlock();
      snd_pcm_drop(pcm_.get());
    }
  }

  // Drops what the device still holds (silence, or a cut-off sound).
  void endStream(std::unique_lock<std::mutex>& lock) {
    streaming_ = false;
    if (failed_) return;
    writingSince_ = SteadyClock::now();
    lock.unlock();
    snd_pcm_drop(pcm_.get());
    restart_ = true;
    lock.lock();
    writingSince_.reset();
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

  const Nanos origin_;
  const SteadyClock::time_point steadyOrigin_;

  // Set once by the writer thread before it announces the open, then its own.
  PcmHandle pcm_;
  std::optional<SquareSynth> synth_;
  snd_pcm_uframes_t block_ = 1;
  std::vector<std::int16_t> cushion_;
  std::int64_t next_ = 0;  // the next sample of the stream to write
  bool restart_ = true;

  std::mutex mutex_;
  std::condition_variable changed_;
  Opening opening_ = Opening::kWaiting;
  bool abandoned_ = false;
  bool finished_ = false;
  std::vector<ToneSegment> pending_;
  bool streaming_ = false;
  bool cutOff_ = false;
  bool failed_ = false;
  bool quit_ = false;
  std::optional<SteadyClock::time_point> writingSince_;  // while the thread is in the device
};

class AlsaSpeaker final : public ToneSink {
 public:
  AlsaSpeaker(std::shared_ptr<Writer> writer, std::thread thread)
      : writer_(std::move(writer)), thread_(std::move(thread)) {}
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  ~AlsaSpeaker() override {
    if (writer_->end(kEndWait)) {
      thread_.join();
    } else {
      thread_.detach();  // stuck in the device; the process's end takes it
    }
  }

  void play(const ToneSegment& segment) override { writer_->play(segment); }
  void stop() override { writer_->stop(); }

 private:
  std::shared_ptr<Writer> writer_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ToneSink> openSpeaker(TimeSource& clock) {
  // Before anything else of ALSA: the terminal is the game's screen.
  snd_lib_error_set_handler(&ignoreAlsaError);
  auto writer = std::make_shared<Writer>(clock.now(), SteadyClock::now());
  std::thread thread;
  try {
    thread = std::thread([writer] { writer->run(); });
  } catch (const std::system_error&) {
    return std::make_unique<NoTones>();  // no thread to write with
  }
  if (!writer->waitOpened(kOpenWait)) {
    // A failed open has ended the thread; one still opening is left to end by itself.
    thread.detach();
    return std::make_unique<NoTones>();
  }
  return std::make_unique<AlsaSpeaker>(std::move(writer), std::move(thread));
}

}  // namespace quendarilo::audio
