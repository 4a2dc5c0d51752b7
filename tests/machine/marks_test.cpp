// Which cells a mark rule marks: its code, its colour, its page and width,
// and every limit of its area.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machine/marks.h"

namespace quendarilo::machine {
namespace {

constexpr Mark kStar{U'*', 'S'};
constexpr Mark kPlus{U'+', 'P'};
constexpr std::uint8_t kCode = 254;

// Rows 3..10, columns 5..12 of page 2 in 40 columns.
const MarkRules kRules = {
    MarkRule{.code = kCode,
             .colour = Blue,
             .area = {.page = 2, .width = 40, .firstRow = 3, .lastRow = 10, .firstColumn = 5, .lastColumn = 12},
             .mark = kStar},
    // Everywhere on the page in any colour but its own: the first rule that matches wins.
    MarkRule{.code = kCode, .colour = Blue, .area = {.page = 2}, .mark = kPlus},
};

TEST(Marks, ACellIsMarkedByTheFirstRuleThatMatchesIt) {
  struct Case {
    const char* what;
    Cell cell;
    int page;
    int width;
    int row;
    int column;
    std::optional<Mark> mark;
  };
  const Cell blue{kCode, makeAttr(Blue, Black)};
  const Case cases[] = {
      {"top left corner", blue, 2, 40, 3, 5, kStar},
      {"bottom right corner", blue, 2, 40, 10, 12, kStar},
      {"a row above", blue, 2, 40, 2, 5, kPlus},
      {"a row below", blue, 2, 40, 11, 12, kPlus},
      {"a column left", blue, 2, 40, 3, 4, kPlus},
      {"a column right", blue, 2, 40, 10, 13, kPlus},
      {"another page", blue, 3, 40, 5, 6, std::nullopt},
      {"80 columns", blue, 2, 80, 5, 6, std::nullopt},
      {"another code", Cell{219, makeAttr(Blue, Black)}, 2, 40, 5, 6, std::nullopt},
      {"another colour", Cell{kCode, makeAttr(Green, Black)}, 2, 40, 5, 6, std::nullopt},
      {"the colour as background", Cell{kCode, makeAttr(Green, Blue)}, 2, 40, 5, 6, std::nullopt},
      {"blinking", Cell{kCode, makeAttr(Blue + kBlink, Black)}, 2, 40, 5, 6, kStar},
      {"on another background", Cell{kCode, makeAttr(Blue, Cyan)}, 2, 40, 5, 6, kStar},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markAt(kRules, c.cell, c.page, c.width, c.row, c.column), c.mark) << c.what;
  }
  EXPECT_EQ(markAt({}, blue, 2, 40, 5, 6), std::nullopt) << "no rules, no marks";
}

}  // namespace
}  // namespace quendarilo::machine
