// Playing across machines from the terminal: hosting a game whose other
// players sit at devices of their own, and taking a seat in one.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "machine/host.h"

namespace quendarilo::together {

// Both return the program's exit status, the terminal given back; a stop
// signal ends the process by that signal, as the plain game does.
int hostGame(const std::string& program, const cli::Command& command, machine::ToneSink& speaker,
             machine::LogSink* logFile);
int joinGame(const std::string& program, const cli::Command& command, machine::ToneSink& speaker,
             machine::LogSink* logFile);

}  // namespace quendarilo::together
