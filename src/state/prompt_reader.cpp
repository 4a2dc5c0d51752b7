#include "state/prompt_reader.h"

#include <string>
#include <string_view>

#include "state/board_tables.h"
#include "state/game_state.h"

namespace quendarilo {

namespace {

class PageReader {
 public:
  PageReader(const machine::Console& console, int page) : console_(console), page_(page) {}

  bool rowShows(int row, std::string_view text) const { return columnOf(row, text) != 0; }

  // The column where `text` starts on `row`, or 0.
  int columnOf(int row, std::string_view text) const {
    const auto at = console_.rowText(page_, row).find(text);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  }

  // The seat whose colour the character at (row, column) is written in, or 0.
  int seatByColour(int row, int column) const {
    const int colour = machine::attrForeground(console_.cell(page_, row, column).attr);
    for (int seat = 1; seat <= kSeats; ++seat) {
      if (board::kColourTable[static_cast<std::size_t>(seat - 1)] == colour) return seat;
    }
    return 0;
  }

  // The player's number printed after the name question, or 0.
  int playerAfter(int row, int column) const {
    const std::string text = console_.rowText(page_, row);
    for (auto at = static_cast<std::size_t>(column - 1); at < text.size(); ++at) {
      if (text[at] == ' ') continue;
      return text[at] >= '1' && text[at] <= '0' + kSeats ? text[at] - '0' : 0;
    }
    return 0;
  }

 private:
  const machine::Console& console_;
  int page_;
};

// The status panel's two lines, on the board page or, in the roll-off, on
// the setup page: the die spinning, the marble choice, or a roll that moves
// nothing. The roll line names the seat in its colour.
PromptInView readStatusPanel(const PageReader& page, bool onBoard) {
  if (page.rowShows(kPromptRow, kPressAnyKeyPrompt) && page.rowShows(kRollRow, kRollWord)) {
    return {onBoard ? Prompt::Die : Prompt::RollOff, page.seatByColour(kRollRow, kRollingNameColumn)};
  }
  if (!onBoard) return {};
  const int seat = page.seatByColour(kRollRow, kRolledNameColumn);
  if (page.rowShows(kPromptRow, kChoosePrompt) || page.rowShows(kPromptRow, kMovePrompt)) {
    return {Prompt::Choice, seat};
  }
  if (page.rowShows(kPromptRow, kNoMoveMessage)) return {Prompt::NoMove, seat};
  return {};
}

PromptInView readSetupPage(const machine::Console& console, const PageReader& page) {
  if (page.rowShows(kPlayerCountRow, kPlayerCountQuestion)) return {Prompt::PlayerCount};
  // The name is asked while its line is typed; the cursor shows it.
  if (const int column = page.columnOf(kNameQuestionRow, kNameQuestion); column != 0) {
    if (!console.cursorVisible()) return {};
    const auto after = column + static_cast<int>(kNameQuestion.size());
    return {Prompt::Name, page.seatByColour(kNameQuestionRow, column), page.playerAfter(kNameQuestionRow, after)};
  }
  return readStatusPanel(page, false);
}

}  // namespace

PromptInView readPrompt(const machine::Console& console) {
  const int shown = console.visualPage();
  const PageReader page(console, shown);
  // The wide screen is only ever the end of the program.
  if (console.width() != 40) {
    return page.rowShows(kClosingFootRow, kPageFootHint) ? PromptInView{Prompt::ClosingNotice} : PromptInView{};
  }
  switch (shown) {
    case boardPage:
      if (page.rowShows(kAfterGameQuestionRow, kQuitQuestion)) return {Prompt::AfterGameQuestion};
      return readStatusPanel(page, true);
    case setupPage:
      return readSetupPage(console, page);
    case dialogPage:
      if (page.rowShows(kQuestionRow, kNewGameQuestion)) return {Prompt::NewGameQuestion};
      if (page.rowShows(kQuestionRow, kQuitQuestion)) return {Prompt::QuitQuestion};
      return {};
    case helpPage:
      return page.rowShows(kHelpFootRow, kPageFootHint) ? PromptInView{Prompt::Help} : PromptInView{};
    default:
      break;
  }
  if (shown >= firstInstructionPage && shown < firstInstructionPage + instructionPageCount &&
      page.rowShows(kInstructionFootRow, kPageFootHint)) {
    return {Prompt::Instructions};
  }
  return {};
}

const char* promptName(Prompt kind) {
  switch (kind) {
    case Prompt::None:
      return "none";
    case Prompt::PlayerCount:
      return "player count";
    case Prompt::Name:
      return "name";
    case Prompt::RollOff:
      return "roll-off";
    case Prompt::Die:
      return "die";
    case Prompt::Choice:
      return "marble choice";
    case Prompt::NoMove:
      return "no move";
    case Prompt::Help:
      return "help page";
    case Prompt::Instructions:
      return "instructions";
    case Prompt::NewGameQuestion:
      return "new game question";
    case Prompt::QuitQuestion:
      return "quit question";
    case Prompt::AfterGameQuestion:
      return "quit question after the game";
    case Prompt::ClosingNotice:
      return "closing notice";
  }
  return "?";
}

}  // namespace quendarilo
