// Measuring rendered sound: where the bursts of sound are, their pitch by
// zero crossings and their length by their non-silent span; and reading the
// 16-bit mono WAV files that ALSA's file plugin writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace quendarilo::machine::audiotest {

struct Burst {
  std::size_t first = 0;  // first non-silent sample
  std::size_t last = 0;   // last non-silent sample
  double startSeconds = 0;
  double seconds = 0;
  double frequencyHz = 0;
};

// Pitch from the sign changes between the first and the last one.
inline double zeroCrossingHz(std::span<const std::int16_t> samples, int sampleRate) {
  int sign = 0;
  std::size_t firstCrossing = 0, lastCrossing = 0, crossings = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int s = (samples[i] > 0) - (samples[i] < 0);
    if (s == 0) continue;
    if (sign != 0 && s != sign) {
      if (crossings++ == 0) firstCrossing = i;
      lastCrossing = i;
    }
    sign = s;
  }
  if (crossings < 2) return 0;
  return static_cast<double>(crossings - 1) / 2 / (static_cast<double>(lastCrossing - firstCrossing) / sampleRate);
}

// Runs of sound separated by at least minGapSeconds of exact silence.
inline std::vector<Burst> findBursts(std::span<const std::int16_t> samples, int sampleRate,
                                     double minGapSeconds = 0.005) {
  const auto minGap = static_cast<std::size_t>(minGapSeconds * sampleRate);
  std::vector<Burst> bursts;
  std::size_t i = 0;
  while (i < samples.size()) {
    if (samples[i] == 0) {
      ++i;
      continue;
    }
    Burst burst;
    burst.first = burst.last = i;
    for (std::size_t j = i; j < samples.size() && j - burst.last <= minGap; ++j) {
      if (samples[j] != 0) burst.last = j;
    }
    burst.startSeconds = static_cast<double>(burst.first) / sampleRate;
    burst.seconds = static_cast<double>(burst.last - burst.first + 1) / sampleRate;
    burst.frequencyHz = zeroCrossingHz(samples.subspan(burst.first, burst.last - burst.first + 1), sampleRate);
    bursts.push_back(burst);
    i = burst.last + 1;
  }
  return bursts;
}

struct Wav {
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  std::vector<std::int16_t> samples;
};

// Reads a PCM WAV file; a data chunk whose size was never filled in runs to
// the end of the file.
inline Wav readWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  Wav wav;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return wav;
  }
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id(bytes.data() + at, 4);
    const std::size_t size = u32(at + 4);
    const std::size_t body = at + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      wav.channels = u16(body + 2);
      wav.sampleRate = static_cast<int>(u32(body + 4));
      wav.bitsPerSample = u16(body + 14);
    } else if (id == "data") {
      const std::size_t length = std::min(size, bytes.size() - body) / 2;
      wav.samples.resize(length);
      std::memcpy(wav.samples.data(), bytes.data() + body, length * 2);
      break;
    }
    at = body + size + (size & 1);
  }
  return wav;
}

}  // namespace quendarilo::machine::audiotest
