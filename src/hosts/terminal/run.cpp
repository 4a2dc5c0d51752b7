/*
 * Runs a program on the terminal and brings its end back as a RunEnd. terminalUsable comes first,
 * as it sets the character locale. Then runOnTerminal or runOnTerminalAlone installs the signal
 * handlers, starts the host, runs the program inside runCaught, closes the host and only then
 * prints an error. finishRun turns the RunEnd into an exit status or a death by signal. Between
 * host and machine, small adapters copy log lines and frames to a second receiver and hold back
 * the host's keys.
 */
#include "hosts/terminal/run.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_host.h"

namespace quendarilo::terminal {

namespace {

// The game's log to the panel beside the screen and to the log file.
class BothLogs final : public machine::LogSink {
 public:
  // Both sinks are borrowed and must outlive this object; `file` may be null, the panel may not.
  BothLogs(machine::LogSink& panel, machine::LogSink* file) : panel_(panel), file_(file) {}
  void line(std::string_view text) override {
    panel_.line(text);
    if (file_ != nullptr) file_->line(text);
  }

 private:
  machine::LogSink& panel_;
  machine::LogSink* file_;
};

// The frame on the terminal, then on the other devices' displays.
class BothDisplays final : public machine::Display {
 public:
  BothDisplays(machine::Display& terminal, machine::Display* others) : terminal_(terminal), others_(others) {}
  void present(const machine::Console& console) override {
    terminal_.present(console);
    if (others_ != nullptr) others_->present(console);
  }

 private:
  machine::Display& terminal_;
  machine::Display* others_;
};

// The keyboard's keys, less those the host's own business takes.
class HostKeys final : public machine::KeySource {
 public:
  HostKeys(machine::KeySource& keyboard, const std::function<bool(const machine::Key&)>& hostKey)
      : keyboard_(keyboard), hostKey_(hostKey) {}
  std::optional<machine::Key> nextKey() override {
    // A key the host takes is swallowed and the next one asked for at once, so nothing is returned
    // only when the keyboard itself has no more. With an empty hostKey_ every key passes.
    while (auto key = keyboard_.nextKey()) {
      if (!hostKey_ || !hostKey_(*key)) return key;
    }
    return std::nullopt;
  }

 private:
  machine::KeySource& keyboard_;
  // A reference to the caller's function, not a copy: the settings must live as long as this
  // object.
  const std::function<bool(const machine::Key&)>& hostKey_;
};

// The terminal, or false after one line on stderr.
bool startHost(const std::string& programName, const RunSettings& settings, std::optional<TerminalHost>& host) {
  try {
    TerminalHost::Options options;
    options.term = std::getenv("TERM") != nullptr ? std::getenv("TERM") : "";
    options.unicode = localeIsUtf8();
    options.palette = settings.palette;
    options.marks = settings.marks;
    options.showLog = settings.showLog;
    options.showMarks = settings.showMarks;
    options.wakeFd = settings.wakeFd;
    options.onWake = settings.onWake;
    // When the constructor throws, `host` stays empty. Only TerminalError is handled here; any
    // other exception goes on to the caller, as runCaught is not yet around it.
    host.emplace(options);
  } catch (const TerminalError& error) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), error.what());
    return false;
  }
  return true;
}

// Runs `body`, and tells how it ended.
template <typename Body>
RunEnd runCaught(Body body, std::string& message) {
  RunEnd end;
  try {
    // The handlers below go from the particular to the general, so a normal end or a stop signal
    // is not reported as an error even if its type is a std::exception.
    body();
  } catch (const machine::ProgramEnd&) {
    end = RunEnd{};
  } catch (const Interrupted& interrupted) {
    end.signal = interrupted.signal;
  } catch (const std::exception& error) {
    end.status = kExitError;
    message = error.what();
  } catch (...) {
    end.status = kExitError;
    message = "stopped by an unexpected exception";
  }
  return end;
}

}  // namespace

bool terminalUsable(const std::string& programName) {
  // Only the character type: numbers keep the C locale's decimal point.
  std::setlocale(LC_CTYPE, "");
  if (const auto problem = terminalProblem(STDIN_FILENO, STDOUT_FILENO, std::getenv("TERM"))) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), problem->c_str());
    return false;
  }
  return true;
}

int finishRun(const RunEnd& end) {
  // The signal is looked at first, because a run ended by one still carries status 0.
  if (end.signal != 0) endBySignal(end.signal);
  return end.status;
}

RunEnd runOnTerminal(const std::string& programName, machine::ToneSink& tones, const RunSettings& settings,
                  const std::function<void(machine::Machine&)>& program) {
  // Before ncurses starts, so it leaves these signals to us.
  installSignalHandlers();
  std::optional<TerminalHost> host;
  if (!startHost(programName, settings, host)) return RunEnd{kExitUsage};

  std::string message;
  // The adapters refer to *host, so they are declared after it and go before it.
  BothLogs logs(*host, settings.logFile);
  BothDisplays displays(*host, settings.alsoShow);
  HostKeys keys(*host, settings.hostKey);
  const RunEnd end = runCaught(
      [&] {
        // The machine lives inside the body, so it is destroyed, also when an exception passes
        // through, before the tones are stopped and the host closed.
        machine::Machine machine(machine::Hosts{displays, keys, *host, tones}, settings.pacingUnit, settings.speed);
        machine.setLogSink(logs);
        program(machine);
      },
      message);
  // Reached on every way out of the program, since runCaught lets no exception through.
  tones.stop();
  host->close();
  // Printed after close, or the line would land on the screen the host was still drawing.
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", programName.c_str(), message.c_str());
  return end;
}

RunEnd runOnTerminalAlone(const std::string& programName, const RunSettings& settings,
                          const std::function<void(TerminalHost&)>& program) {
  installSignalHandlers();
  std::optional<TerminalHost> host;
  if (!startHost(programName, settings, host)) return RunEnd{kExitUsage};
  std::string message;
  // Without a machine, the settings for pacing, speed, log file, other displays and host keys have
  // no effect here; startHost uses the rest.
  const RunEnd end = runCaught([&] { program(*host); }, message);
  host->close();
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", programName.c_str(), message.c_str());
  return end;
}

}  // namespace quendarilo::terminal
