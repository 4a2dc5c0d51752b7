/*
 * Turns a music string into timed notes in one pass from left to right. The Reader hands out
 * upper-cased characters and numbers, and parse acts on each command as it comes: settings change
 * the player's state, while notes and rests go through makeNote, which works out their seconds
 * from the tempo and articulation then in force. A setting therefore affects only what follows it,
 * in this string or the next.
 */
#include "machine/music.h"

#include <array>
#include <cctype>
#include <cmath>
#include <optional>

namespace quendarilo::machine {

namespace {

// The pitches of octave 0, C to B; each octave up doubles them.
constexpr std::array<double, 12> kOctaveZeroHz = {66.0, 70.1, 74.2, 78.4,  82.5,  88.0,
                                                  93.5, 99.0, 104.5, 110.0, 116.7, 123.7};
constexpr int kMaxOctave = 6;

// Semitone of a note letter within its octave.
constexpr int letterSemitone(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    default: return 11;  // 'B'
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool done() { skipSpaces(); return pos_ >= text_.size(); }
  // At the end of the text this gives '\0', which matches no command, so a trailing M changes
  // nothing.
  char next() { skipSpaces(); return pos_ < text_.size() ? upper(text_[pos_++]) : '\0'; }
  char peek() { skipSpaces(); return pos_ < text_.size() ? upper(text_[pos_]) : '\0'; }
  // A decimal number, if one follows; absurdly long ones read as out of range.
  std::optional<long> number() {
    skipSpaces();
    if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) return std::nullopt;
    long value = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      // Stops growing at a million so that a long run of digits cannot overflow, while the loop
      // still consumes them all.
      if (value < 1'000'000) value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    return value;
  }

 private:
  static char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
  void skipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool inRange(std::optional<long> value, long low, long high) {
  return value && *value >= low && *value <= high;
}

}  // namespace

double noteFrequency(int octave, int semitone) {
  // Octave 2, semitone 9 gives 110 * 4 = 440 Hz. A semitone outside 0..11 makes at() throw.
  return kOctaveZeroHz.at(static_cast<std::size_t>(semitone)) * std::ldexp(1.0, octave);
}

Note MusicPlayer::makeNote(double frequencyHz, int length, int dots) const {
  // A whole note is four beats; one beat lasts 60 / tempo seconds.
  double seconds = 4.0 * 60.0 / tempo_ / length;
  // Each dot adds half of the previous addition: a quarter at tempo 120 lasts 0.5 s, with one dot
  // 0.75 s, with two 0.875 s.
  double extra = seconds;
  for (int i = 0; i < dots; ++i) {
    extra /= 2;
    seconds += extra;
  }
  if (frequencyHz <= 0) return Note{0, 0, seconds};
  // The articulation splits the length without changing it: 0.5 s at 7/8 sounds for 0.4375 s and
  // is silent for 0.0625 s.
  return Note{frequencyHz, seconds * articulation_, seconds * (1 - articulation_)};
}

std::vector<Note> MusicPlayer::parse(std::string_view music) {
  std::vector<Note> notes;
  Reader in(music);
  while (!in.done()) {
    const char command = in.next();
    switch (command) {
      case 'O': {
        auto n = in.number();
        if (inRange(n, 0, kMaxOctave)) octave_ = static_cast<int>(*n);
        break;
      }
      case 'L': {
        auto n = in.number();
        if (inRange(n, 1, 64)) length_ = static_cast<int>(*n);
        break;
      }
      case 'T': {
        auto n = in.number();
        if (inRange(n, 32, 255)) tempo_ = static_cast<int>(*n);
        break;
      }
      case 'P': {
        auto n = in.number();
        if (inRange(n, 1, 64)) notes.push_back(makeNote(0, static_cast<int>(*n), 0));
        break;
      }
      case 'N': {
        auto n = in.number();
        if (!inRange(n, 0, 84)) break;
        if (*n == 0) {
          notes.push_back(makeNote(0, length_, 0));
        } else {
          // Note numbers start at 1: 84 becomes index 83, which is octave 6, semitone 11, the top
          // of the range.
          const int index = static_cast<int>(*n) - 1;
          notes.push_back(makeNote(noteFrequency(index / 12, index % 12), length_, 0));
        }
        break;
      }
      case '>':
        if (octave_ < kMaxOctave) ++octave_;
        break;
      case '<':
        if (octave_ > 0) --octave_;
        break;
      case 'M': {
        // Taken whatever it is, so the F of MF or the B of MB is not played as a note.
        const char mode = in.next();
        if (mode == 'N') articulation_ = 7.0 / 8.0;
        if (mode == 'L') articulation_ = 1.0;
        if (mode == 'S') articulation_ = 3.0 / 4.0;
        break;
      }
      case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
        int semitone = letterSemitone(command);
        const char accidental = in.peek();
        if (accidental == '#' || accidental == '+') {
          in.next();
          ++semitone;
        } else if (accidental == '-') {
          in.next();
          --semitone;
        }
        int octave = octave_;
        // C- becomes B an octave lower, and B# below becomes C an octave higher; octave_ itself
        // stays.
        if (semitone < 0) {
          semitone += 12;
          --octave;
        } else if (semitone > 11) {
          semitone -= 12;
          ++octave;
        }
        int length = length_;
        if (auto n = in.number()) {
          // Leaves the switch, dropping the note; this also keeps a zero length out of makeNote's
          // division.
          if (!inRange(n, 1, 64)) break;
          length = static_cast<int>(*n);
        }
        int dots = 0;
        while (in.peek() == '.') {
          in.next();
          ++dots;
        }
        // C- in octave 0 and B# in octave 6 fall outside the range and add no note.
        if (octave < 0 || octave > kMaxOctave) break;
        notes.push_back(makeNote(noteFrequency(octave, semitone), length, dots));
        break;
      }
      default:
        break;  // unknown letters and stray characters are skipped
    }
  }
  return notes;
}

}  // namespace quendarilo::machine
