// The saved game's bytes: what is written reads back the same, and every kind
// of bad file is refused with its own sentence and no game.
#include "state/saved_game.h"
#include "state/seats.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quendarilo {
namespace {

// A three-player game in the middle: seat 2 has finished first, seat 1 has a
// marble on the track and one at home, and seat 1 waits at its marble choice
// with a six shown. Names hold what a typed line may hold.
SavedGame midGame() {
  // Many refusal cases below change one line of this game, so its values are relied on far from
  // here. Moving a marble or changing a name or place can alter which message those cases should
  // get.
  SavedGame game;
  game.point = SavePoint::Choice;
  // Seating is left at its default, which the written text shows as one-keyboard. One computer
  // among three players means player 3, and the kinds set below must agree with that or the save
  // would be refused.
  game.options = {.computerPlayers = 1, .level = Level::Easy};
  game.show = {.speed = 3, .marks = true, .palette = machine::Palette::kTerminal};
  game.playerCount = 3;
  // Slot 0 is a placeholder, since seats count from 1. The names cover a space, the percent sign
  // that also starts an escape, and a byte above ASCII. The hex escape ends at T because T is no
  // hex digit, so the third name is the bytes E9, T and ~.
  game.seatName = {"", "A B", "100%", "\xE9T~"};
  // Marbles also count from 1, so the leading 0 is filler. Seat 1 has 57 and 60 in its base, 12 on
  // the track and 74 in its home. Seat 4 is not played, so its marbles must stay in their base, 69
  // to 72.
  game.marblePos[1] = {0, 57, 12, 74, 60};
  game.marblePos[2] = {0, 77, 78, 79, 80};
  game.marblePos[3] = {0, 65, 66, 67, 29};
  game.marblePos[4] = {0, 69, 70, 71, 72};
  // Finished flag, place and marbles belong together: seat 2 fills its home cells 77 to 80 and
  // holds place 1, while the unfinished seats keep place 0. A save where place and home differ is
  // refused.
  game.seatFinished = {0, 0, 1, 0, 0};
  game.finishPlace = {0, 0, 1, 0, 0};
  game.lastMarble = {0, 2, 4, 1, 1};
  game.curSeat = 1;
  // At the choice point a roll must be showing, so a die of 0 here would make the save unreadable.
  game.dieValue = 6;
  game.rolledSix = 1;
  game.diceSoundOff = 1;
  game.errorSoundOff = 1;
  // Indexed by player, not by seat. Slot 0 and the slot beyond the three players are not written
  // to the file, so they must hold Here, the value they have after reading, for the comparison of
  // whole games to succeed.
  game.playerKind = {SeatKind::Here, SeatKind::Here, SeatKind::Here, SeatKind::Computer, SeatKind::Here};
  return game;
}

// A hosted game of four: player 1 here, player 2 away with the computer
// playing for them, player 3 on their device, player 4 the computer's.
SavedGame hostedGame() {
  SavedGame game = midGame();
  // The computer count stays 1 although two players are computers below: it counts only those the
  // options lay out, not a remote player the computer stands in for.
  game.options = {.computerPlayers = 1, .level = Level::Hard, .seating = Seating::Hosted};
  game.playerCount = 4;
  // Seat 4 needs only a name to come into play, as its marbles already stand in their base in the
  // three-player game.
  game.seatName[4] = "CPU 1";
  game.playerKind = {SeatKind::Here, SeatKind::Here, SeatKind::Computer, SeatKind::Remote, SeatKind::Computer};
  return game;
}

// A body sealed with a correct header, as the game would have written it.
std::string sealed(const std::string& body, int format = kSaveFormat) {
  // The header is the magic word, the format, the body's length in bytes and its checksum, ended
  // by a newline. Since both length and checksum are taken from the given body, a test can alter
  // the body and still get past the header checks to the parsing behind them.
  return "QUENDARILO-SAVE " + std::to_string(format) + " " + std::to_string(body.size()) + " " +
         [](std::uint32_t crc) {
           // Eight hex digits and the terminating zero. The width of 08 keeps leading zeros, so
           // the field has the same length for every checksum.
           char text[9];
           std::snprintf(text, sizeof text, "%08x", crc);
           return std::string(text);
         }(crc32(body)) +
         "\n" + body;
}

// The header is the first line, so the body starts after the first newline. Text without a newline
// comes back whole, because npos + 1 wraps to 0.
std::string bodyOf(const std::string& bytes) { return bytes.substr(bytes.find('\n') + 1); }

// The good save's body with one line replaced (or removed when `with` is empty).
std::string bodyWithLine(const std::string& key, const std::string& with, const SavedGame& game = midGame()) {
  std::string body = bodyOf(writeSave(game));
  // The search takes the first match anywhere in the body, so the key must not occur earlier
  // inside another line. The added space keeps a key from matching a longer word that begins with
  // it. A key that is absent makes the replace below throw, so a misspelt key cannot pass
  // unnoticed.
  const std::size_t at = body.find(key + " ");
  // One past the newline, so the whole line goes and removal leaves no blank line. The replacement
  // must therefore repeat the key, as in "players 5".
  const std::size_t end = body.find('\n', at) + 1;
  return body.replace(at, end - at, with.empty() ? "" : with + "\n");
}

TEST(SavedGame, ReadsBackWhatWasWrittenAsPlainText) {
  const SavedGame game = midGame();
  const std::string bytes = writeSave(game);
  const SaveReading reading = readSave(bytes);
  // An assertion rather than an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(reading.game.has_value()) << reading.problem << "\n" << bytes;
  EXPECT_EQ(*reading.game, game);
  EXPECT_EQ(reading.problem, "");
  // One text line a value, names escaped so nothing steers a terminal.
  EXPECT_EQ(bytes.rfind("QUENDARILO-SAVE 2 ", 0), 0U);
  // Three letters for three players, in player order, starting from slot 1 of the kinds.
  EXPECT_NE(bytes.find("\nseating one-keyboard\nseats HHC\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\nseat 1 name A%20B\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\nseat 3 name %E9T~\n"), std::string::npos) << bytes;
  // This holds whether plain char is signed or not: a byte from 0x80 up is either negative and
  // fails the lower bound, or too large and fails the upper one. The cast prints a number instead
  // of a raw control byte.
  for (const char c : bytes) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);

  // Before a roll there is no die to show, so the die and the six flag are cleared along with the
  // change of point.
  SavedGame atRoll = game;
  atRoll.point = SavePoint::Roll;
  atRoll.dieValue = 0;
  atRoll.rolledSix = 0;
  // Comparing the optional directly with a game is false when it is empty, so a refused save fails
  // here without a separate check.
  EXPECT_EQ(readSave(writeSave(atRoll)).game, atRoll);

  // A game goes on in the colours it was played in, whichever they were.
  for (const machine::Palette palette :
       {machine::Palette::kExact, machine::Palette::kReadable, machine::Palette::kTerminal}) {
    SavedGame coloured = game;
    coloured.show.palette = palette;
    EXPECT_EQ(readSave(writeSave(coloured)).game, coloured) << static_cast<int>(palette);
  }
}

// 0xCBF43926 is the published check value of CRC-32 for these nine digits, so this ties the
// function to the standard one and not merely to itself.
TEST(SavedGame, ChecksumIsTheCommonCrc32) { EXPECT_EQ(crc32("123456789"), 0xCBF43926U); }

// Each case expects one exact sentence, so the table also fixes the order of the checks. A cut
// body would fail its checksum too, yet must be reported by its length, and an oversized file of
// x's is refused for its size before its first word is judged.
TEST(SavedGame, BadSavesAreRefusedEachWithItsReason) {
  const std::string good = writeSave(midGame());
  const std::string body = bodyOf(good);
  struct Case {
    const char* what;
    std::string bytes;
    std::string problem;
  };
  std::string flipped = good;
  // The byte lies in the body and the length stays the same, so only the checksum can notice the
  // change.
  flipped[flipped.size() - 20] ^= 0x01;
  // The sealed cases work against the three-player game. Seat 3's marble moved from 29 to 12 meets
  // seat 1's there, 81 belongs to seat 3's home, and seat 4 is unplayed. In the seat cases the
  // options expect HHC, so HHH fails at player 3 and CHC at player 1. When adding a case, change
  // one thing only, or an earlier check may answer first.
  const Case cases[] = {
      {"empty", "", "is empty"},
      {"cut in its body", good.substr(0, good.size() - 10),
       "is cut short (" + std::to_string(body.size() - 10) + " of " + std::to_string(body.size()) + " bytes)"},
      {"cut in its first word", "QUENDAR", "is cut short"},
      {"cut in its header", "QUENDARILO-SAVE 1 41", "is cut short"},
      {"one bit changed", flipped, "is damaged (its checksum does not match)"},
      {"bytes added", good + "xyz", "is damaged (3 bytes more than its header says)"},
      {"a script", "#!/bin/sh\necho hello\n", "is not a saved game of quendarilo"},
      {"a picture", std::string("\x89PNG\r\n\x1a\n", 8), "is not a saved game of quendarilo"},
      {"from a newer game", "QUENDARILO-SAVE 7 10 00000000\nsomething\n",
       "was saved by a newer quendarilo (format 7; this one reads format 2)"},
      {"of an unknown format", "QUENDARILO-SAVE 0 1 00000000\n\n", "is in an unknown format (0)"},
      {"with a damaged header", "QUENDARILO-SAVE 1 ten 00000000\n", "has a damaged header"},
      {"with a checksum that is no number", "QUENDARILO-SAVE 1 0 0000000g\n", "has a damaged header"},
      {"too large", std::string(kMaxSaveBytes + 1, 'x'),
       "is too large to be a saved game (" + std::to_string(kMaxSaveBytes + 1) + " bytes)"},
      // Sealed correctly, yet no game the program could have saved.
      {"without a line", sealed(bodyWithLine("turn", "")), "lacks 'turn'"},
      {"with a line twice", sealed(body + "players 3\n"), "holds 'players' twice"},
      {"with a line it does not know", sealed(body + "cheat on\n"), "holds an unknown line 'cheat'"},
      {"with an unfinished line", sealed(body + "players"), "holds an unfinished last line"},
      {"with a value out of range", sealed(bodyWithLine("players", "players 5")), "has a wrong 'players' line"},
      {"with too few marbles", sealed(bodyWithLine("seat 1 marbles", "seat 1 marbles 57 12 74")),
       "has a wrong 'seat 1 marbles' line"},
      {"with a broken escape", sealed(bodyWithLine("seat 1 name", "seat 1 name A%2")),
       "has a wrong 'seat 1 name' line"},
      {"with two marbles on one cell", sealed(bodyWithLine("seat 3 marbles", "seat 3 marbles 65 66 67 12")),
       "holds a game that cannot be: two marbles stand on cell 12"},
      {"with a marble in another seat's home", sealed(bodyWithLine("seat 1 marbles", "seat 1 marbles 57 12 81 60")),
       "holds a game that cannot be: seat 1 has a marble on cell 81, which it cannot reach"},
      {"with a marble on the square behind its start",
       sealed(bodyWithLine("seat 1 marbles", "seat 1 marbles 57 56 74 60")),
       "holds a game that cannot be: seat 1 has a marble on cell 56, which it cannot reach"},
      {"with a marble of a seat nobody plays out", sealed(bodyWithLine("seat 4 marbles", "seat 4 marbles 1 70 71 72")),
       "holds a game that cannot be: seat 4 has a marble on cell 1, which it cannot reach"},
      {"with a name too long", sealed(bodyWithLine("seat 1 name", "seat 1 name NINELETTR")),
       "holds a game that cannot be: seat 1 has no name a player could type"},
      {"with a control code in a name", sealed(bodyWithLine("seat 1 name", "seat 1 name A%1BB")),
       "holds a game that cannot be: seat 1 has no name a player could type"},
      {"with a name in lower case", sealed(bodyWithLine("seat 1 name", "seat 1 name ann")),
       "holds a game that cannot be: seat 1 has no name a player could type"},
      {"with places that do not match the homes", sealed(bodyWithLine("seat 2 place", "seat 2 place 0")),
       "holds a game that cannot be: seat 2's place does not match its home"},
      {"with a game already over", sealed(bodyWithLine("seat 3 marbles", "seat 3 marbles 81 82 83 84")),
       "holds a game that cannot be: seat 3's place does not match its home"},
      {"with the turn of an empty seat", sealed(bodyWithLine("turn", "turn 4")),
       "holds a game that cannot be: the turn is a seat nobody plays"},
      {"with no roll at the marble choice", sealed(bodyWithLine("die", "die 0")),
       "holds a game that cannot be: the roll shown is not a roll"},
      // Who plays each player: one letter a player, as the options can seat them.
      {"with a seat letter unknown", sealed(bodyWithLine("seats", "seats HHX")), "has a wrong 'seats' line"},
      {"with a seat letter in lower case", sealed(bodyWithLine("seats", "seats HHc")), "has a wrong 'seats' line"},
      {"with a letter too few", sealed(bodyWithLine("seats", "seats HH")), "has a wrong 'seats' line"},
      {"with a letter too many", sealed(bodyWithLine("seats", "seats HHCC")), "has a wrong 'seats' line"},
      {"with two seats words", sealed(bodyWithLine("seats", "seats HH C")), "has a wrong 'seats' line"},
      {"without seats", sealed(bodyWithLine("seats", "")), "lacks 'seats'"},
      {"with an unknown seating", sealed(bodyWithLine("seating", "seating lan")), "has a wrong 'seating' line"},
      {"with the computer's seat given to a person", sealed(bodyWithLine("seats", "seats HHH")),
       "holds a game that cannot be: player 3 is seated as its options never seat anyone"},
      {"with a person here handed to the computer", sealed(bodyWithLine("seats", "seats CHC")),
       "holds a game that cannot be: player 1 is seated as its options never seat anyone"},
      {"with a remote player at one keyboard", sealed(bodyWithLine("seats", "seats HRC")),
       "holds a game that cannot be: player 2 is seated as its options never seat anyone"},
      {"with the host's player remote", sealed(bodyWithLine("seats", "seats RCRC", hostedGame())),
       "holds a game that cannot be: player 1 is seated as its options never seat anyone"},
      {"with a hosted game's own computer remote", sealed(bodyWithLine("seats", "seats HCRR", hostedGame())),
       "holds a game that cannot be: player 4 is seated as its options never seat anyone"},
      // The first format knows no seats.
      {"of the first format with seats", sealed(body, 1), "holds an unknown line 'seating'"},
  };
  for (const Case& c : cases) {
    const SaveReading reading = readSave(c.bytes);
    // Expectations let the loop go on after a failure, and the label tells which case it was.
    EXPECT_FALSE(reading.game.has_value()) << c.what;
    EXPECT_EQ(reading.problem, c.problem) << c.what;
  }
}

TEST(SavedGame, EachSeatsKindIsKeptAndAHostedGameReadsBack) {
  const SavedGame game = hostedGame();
  const std::string bytes = writeSave(game);
  // Player 2 is written C although the options alone would lay out HRRC. The reader must keep the
  // stored letter, since working the kinds out again would hand that seat back to a remote player.
  EXPECT_NE(bytes.find("\nseating hosted\nseats HCRC\n"), std::string::npos) << bytes;
  const SaveReading reading = readSave(bytes);
  ASSERT_TRUE(reading.game.has_value()) << reading.problem;
  EXPECT_EQ(*reading.game, game);
  // The same game gives the same bytes, whatever came before.
  EXPECT_EQ(writeSave(*reading.game), bytes);
}

TEST(SavedGame, TheFirstFormatIsStillReadWithItsSeatsFromTheComputerCount) {
  // A save of the first format: the same lines, without where anyone sits.
  for (const int computers : {0, 1, 3}) {
    SavedGame game = midGame();
    game.options.computerPlayers = computers;
    // The first format stores no kinds, so the expected game must hold the ones derived from the
    // count: HHH for 0 computers, HHC for 1 and CCC for 3.
    game.playerKind = laidOutKinds(game.options, game.playerCount);
    std::string body = bodyOf(writeSave(game));
    for (const std::string key : {"seating ", "seats "}) {
      // The newline in front ties the match to the start of a line, and adding 1 leaves that
      // newline in place for the line before.
      const std::size_t at = body.find("\n" + key) + 1;
      // The length runs through the line's own newline: "seats HHC" and its newline make 10 bytes.
      body.erase(at, body.find('\n', at) + 1 - at);
    }
    const SaveReading reading = readSave(sealed(body, 1));
    ASSERT_TRUE(reading.game.has_value()) << computers << ": " << reading.problem;
    EXPECT_EQ(*reading.game, game) << computers;
    // The comparison above leans on laidOutKinds for its expected value, whereas this count does
    // not. It equals the option only while the computers do not outnumber the three players.
    int computerSeats = 0;
    for (int player = 1; player <= game.playerCount; ++player) {
      computerSeats += reading.game->playerKind[player] == SeatKind::Computer ? 1 : 0;
      EXPECT_NE(reading.game->playerKind[player], SeatKind::Remote);
    }
    EXPECT_EQ(computerSeats, computers);
    // Written again, it is of the present format.
    EXPECT_EQ(writeSave(*reading.game).rfind("QUENDARILO-SAVE 2 ", 0), 0U);
  }
}

TEST(SavedGame, AFinishedGameIsNoGameToGoOnWith) {
  // Seats 2 and 3 placed in a game of three leaves one seat: the game is over.
  std::string body = bodyWithLine("seat 3 marbles", "seat 3 marbles 81 82 83 84");
  const std::size_t at = body.find("seat 3 place 0");
  // The 14 is the length of "seat 3 place 0". The place has to change together with the marbles,
  // otherwise the mismatch between place and home would be reported instead of the finished game.
  body.replace(at, 14, "seat 3 place 2");
  // Sealing comes after both edits so that length and checksum fit the final body.
  const SaveReading reading = readSave(sealed(body));
  EXPECT_FALSE(reading.game.has_value());
  EXPECT_EQ(reading.problem, "holds a game that cannot be: the game is over");
}

}  // namespace
}  // namespace quendarilo
