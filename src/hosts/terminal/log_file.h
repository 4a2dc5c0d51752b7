// The game's log appended to a file the player names, one line each with the
// time of day, for a screen reader following it in another terminal.
//
// Rules:
// - The file is opened once, at start-up, for appending, and created (readable
//   by its owner alone) when missing. A symbolic link is refused, and so is
//   anything but a regular file (a device, a pipe, a directory): the name comes
//   from the command line, and the game only ever appends to a plain file.
// - Each line is written whole as it comes, in UTF-8: the game's characters
//   through the code page's glyphs, so no control character reaches the file
//   and a terminal showing it is never steered by it.
// - A write that fails later (a full disk) is dropped: the game goes on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine/host.h"

namespace quendarilo::terminal {

class LogFile final : public machine::LogSink {
 public:
  // The open file, or why it cannot be written (a short clause for a one-line
  // message, without the file's name).
  static std::unique_ptr<LogFile> open(const std::string& path, std::string& whyNot);
  ~LogFile() override;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  void line(std::string_view text) override;

 private:
  explicit LogFile(int fd) : fd_(fd) {}
  int fd_;
};

// A line as the file holds it: "HH:MM:SS text\n", the text in UTF-8 with
// every code through the code page's glyphs.
std::string logFileLine(int secondsOfDay, std::string_view text);

}  // namespace quendarilo::terminal
