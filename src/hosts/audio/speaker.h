// The host's speaker: plays the machine's tone schedule as square waves on
// ALSA's "default" device, or stays silent when there is no usable device.
//
// Rules:
// - openSpeaker never fails and never prints: ALSA's error handler is
//   silenced before ALSA is touched, and any failure to open or set up the
//   device gives the null tone sink, machine::NoTones.
// - The clock must be the real monotonic clock: the speaker maps the schedule
//   onto the device's samples by it. Open the speaker before the terminal.
// - play() never waits for the device: the game's pace is the machine's
//   schedule, never the sound card's.
// - A device that fails later, or stalls in a write, falls silent for the
//   rest of the run.
// - The speaker never holds the game: a device that takes longer than half a
//   second to open is given up (silence), and the speaker's end waits a
//   moment for the device, never for ever.
// - A reader of the device's output that goes away (a sound server, a pipe
//   behind ALSA's file plugin) never ends the program by SIGPIPE.
#pragma once

#include <memory>

#include "machine/host.h"
#include "machine/null_hosts.h"

namespace quendarilo::audio {

std::unique_ptr<machine::ToneSink> openSpeaker(machine::TimeSource& clock);

}  // namespace quendarilo::audio
