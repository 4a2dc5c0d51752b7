// The music-string player: turns strings such as "O2 L8 G G" into notes.
//
// Commands: On octave (0..6); Ln length (1..64, 4 = quarter); Tn tempo in
// quarter notes a minute (32..255); Nn note number (0 rest, 1..84); A..G a
// note, followed by # or + (sharp) or - (flat), an optional length and dots;
// Pn a rest of length n; > and < an octave up or down; MN, ML, MS normal,
// legato and staccato articulation; MF and MB are accepted and ignored.
// Spaces are ignored. Unknown letters are skipped; a command whose number is
// missing or out of range is skipped whole. Settings persist between strings.
#pragma once

#include <string_view>
#include <vector>

namespace quendarilo::machine {

struct Note {
  double frequencyHz = 0;  // 0 for a rest
  double soundSeconds = 0;
  double silenceSeconds = 0;
  friend bool operator==(const Note&, const Note&) = default;
};

// Pitch of a semitone (0 = C .. 11 = B) in an octave (0..6).
double noteFrequency(int octave, int semitone);

class MusicPlayer {
 public:
  std::vector<Note> parse(std::string_view music);

  int octave() const { return octave_; }
  int length() const { return length_; }
  int tempo() const { return tempo_; }

 private:
  Note makeNote(double frequencyHz, int length, int dots) const;

  int octave_ = 4;
  int length_ = 4;
  int tempo_ = 120;
  double articulation_ = 7.0 / 8.0;
};

}  // namespace quendarilo::machine
