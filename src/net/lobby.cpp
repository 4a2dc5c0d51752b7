/*
 * Turns a game's creation into its one-line message and back. Both directions use refusalOf, so
 * formatCreation throws on the same ids and keys for which parseCreation returns a refusal.
 * Parsing bounds the length, splits at spaces, checks the count and the two leading words, and
 * only then builds a GameCreation and checks its contents.
 */
#include "net/lobby.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

#include "net/nkey.h"
#include "net/subjects.h"

namespace quendarilo::net {

namespace {

constexpr std::string_view kWord = "qd-create";
constexpr std::string_view kVersion = "1";
constexpr std::size_t kFields = 8;

// Empty when the creation is sound; else why not.
std::string refusalOf(const GameCreation& creation) {
  if (!validGameId(creation.game)) return "The game id is not one.";
  const std::vector<const std::string*> keys{&creation.host, &creation.seats[0], &creation.seats[1],
                                             &creation.seats[2], &creation.watcher};
  // The views point into the creation's own strings, which outlive the set. A repeated key would
  // give one user two roles, so insertion failing is a refusal.
  std::set<std::string_view> seen;
  for (const std::string* key : keys) {
    if (!decodeUserPublicKey(*key)) return "A key is not a public user key.";
    if (!seen.insert(*key).second) return "Two of the keys are the same.";
  }
  return "";
}

}  // namespace

std::string formatCreation(const GameCreation& creation) {
  if (const std::string why = refusalOf(creation); !why.empty()) throw std::invalid_argument(why);
  // Checked ids and keys contain no spaces, so the line always splits back into kFields parts.
  std::string text = std::string(kWord) + " " + std::string(kVersion) + " " + creation.game + " " + creation.host;
  for (const std::string& seat : creation.seats) text += " " + seat;
  return text + " " + creation.watcher;
}

Refusable<GameCreation> parseCreation(std::string_view text) {
  // Comes before the split so that a huge message cannot grow the list of fields; the limit works
  // out at 160 + 5 * 57 = 445 bytes.
  if (text.size() > kMaxCreationBytes) return Refusable<GameCreation>::refused("The creation is too long.");
  std::vector<std::string_view> fields;
  while (true) {
    // Each single space ends a field, so a double, leading or trailing space leaves an empty
    // field, which is refused below.
    const std::size_t space = text.find(' ');
    fields.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  if (fields.size() != kFields || std::any_of(fields.begin(), fields.end(), [](auto f) { return f.empty(); })) {
    return Refusable<GameCreation>::refused("The creation does not have its fields.");
  }
  if (fields[0] != kWord) return Refusable<GameCreation>::refused("The message is not a creation.");
  if (fields[1] != kVersion) return Refusable<GameCreation>::refused("The creation is of another version.");
  // The order of the fields is the order formatCreation writes: game, host, seats 2 to 4, watcher.
  GameCreation creation{std::string(fields[2]),
                        std::string(fields[3]),
                        {std::string(fields[4]), std::string(fields[5]), std::string(fields[6])},
                        std::string(fields[7])};
  if (const std::string why = refusalOf(creation); !why.empty()) return Refusable<GameCreation>::refused(why);
  return creation;
}

}  // namespace quendarilo::net
