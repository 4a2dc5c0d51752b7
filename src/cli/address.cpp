#include "cli/address.h"

#include <array>
#include <string_view>

namespace quendarilo::cli {

namespace {

constexpr std::array<std::string_view, 7> kParameterNames = {"computer", "level", "log",   "marks",
                                                             "palette",  "speed", "resume"};
constexpr std::string_view kTryHelp = " (try --help)";

bool knownParameter(std::string_view name) {
  for (const std::string_view known : kParameterNames) {
    if (name == known) return true;
  }
  return false;
}

Command refuse(std::string line) {
  Command command;
  command.action = Command::Action::Refuse;
  command.refusal = std::move(line);
  return command;
}

// The command line's refusal with its options named as parameters.
std::string inAddressWords(std::string_view refusal) {
  if (refusal.size() >= kTryHelp.size() && refusal.substr(refusal.size() - kTryHelp.size()) == kTryHelp) {
    refusal.remove_suffix(kTryHelp.size());
  }
  std::string line;
  for (std::size_t i = 0; i < refusal.size(); ++i) {
    // Only an option's own dashes: a value in quotes keeps its characters.
    if (refusal.compare(i, 2, "--") == 0 && (i == 0 || refusal[i - 1] == ' ')) {
      ++i;
      continue;
    }
    line += refusal[i];
  }
  return "The address parameter " + line + ".";
}

}  // namespace

Command parseAddress(const AddressParameters& parameters) {
  std::vector<std::string> arguments;
  // The page has room for the log beside the screen, so it is shown unless asked not to be.
  bool showLog = true;
  bool resume = false;
  bool shaped = false;  // a parameter that shapes the game, even one that asks for nothing
  for (const auto& [name, value] : parameters) {
    if (!knownParameter(name)) {
      return refuse("The address parameter '" + shownSafely(name) +
                    "' is not one of computer, level, log, marks, palette, speed and resume.");
    }
    if (name == "log") {
      if (value != "0" && value != "1") {
        return refuse("The address parameter log takes 0 or 1, not '" + shownSafely(value) + "'.");
      }
      showLog = value == "1";
      continue;
    }
    if (name == "resume") {
      if (value != "0" && value != "1") {
        return refuse("The address parameter resume takes 0 or 1, not '" + shownSafely(value) + "'.");
      }
      resume = value == "1";
      continue;
    }
    shaped = true;
    if (name == "marks") {
      if (value != "0" && value != "1") {
        return refuse("The address parameter marks takes 0 or 1, not '" + shownSafely(value) + "'.");
      }
      std::erase(arguments, "--marks");
      if (value == "1") arguments.emplace_back("--marks");
      continue;
    }
    if (name == "computer") {
      // No computer players is the command line's default, which it has no
      // value for; the address can ask for it, so its refusal counts from 0.
      std::erase_if(arguments, [](const std::string& argument) { return argument.starts_with("--computer="); });
      if (value == "0") continue;
      const std::string argument = "--computer=" + value;
      if (parseArguments({argument}).action == Command::Action::Refuse) {
        return refuse("The address parameter computer takes a number of players from 0 to 4, not '" +
                      shownSafely(value) + "'.");
      }
    }
    arguments.push_back("--" + name + "=" + value);
  }
  // The saved game keeps the settings it was played with, as --resume does
  // (the log only shows it); the command line's own refusal names options
  // the address does not have.
  if (resume && shaped) {
    return refuse(
        "The address parameter resume=1 goes on with the saved game's own settings and takes none of computer, level, "
        "marks, palette and speed.");
  }
  Command command = parseArguments(std::vector<std::string_view>(arguments.begin(), arguments.end()));
  if (command.action == Command::Action::Refuse) return refuse(inAddressWords(command.refusal));
  command.resume = resume;
  command.settings.showLog = showLog;
  return command;
}

}  // namespace quendarilo::cli
