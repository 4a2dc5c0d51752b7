// A seat of a game hosted elsewhere, taken on this page (or a watcher's
// place): the host's screen as it sends it, drawn as the game's own screen
// is drawn here (page_screen.h), its tones and its log, and the keys typed
// here sent on this seat's own subject. The page's network module
// (web/page/network.js) holds the connection through nats.ws and only moves
// bytes: every message is encoded and decoded here, by the wire's code.
//
// Rules (a terminal's seat keeps the same, hosts/network/seat_device.h):
// - The screen shown is the host's, cell for cell: a whole screen, then
//   numbered changes. Every message is decoded into a value or dropped whole
//   and counted; a change that does not follow is refused and the whole
//   screen is asked for again, once until it comes (and again at each
//   heartbeat while it does not).
// - The whole screen is asked for when the connection is made and whenever
//   it comes back; a player's seat says Here every wire::kHereEvery.
// - A watcher sends no keys. The sound switches (F3 to F6) silence or sound
//   this device only and go nowhere.
// - Tones start after their delay on this page's clock; log lines and
//   notices go to the log panel through the code page, never raw.
// - A status line says whose seat this is, that a ws:// connection is not
//   encrypted, and what became of the connection: lost and tried again,
//   the host gone, the server not reached or the seat's key refused.
#pragma once

#include <string>

#include "net/link.h"

namespace quendarilo::web {

// The join link the page was opened with (the address's fragment, kept for
// the page's tab), or empty when the page is not joining a game.
std::string pageJoinLink();

// The page refused the link: it forgets it, so a reload plays a game here.
void forgetJoinLink();

// Takes the link's seat (it names a WebSocket server) until the host leaves
// or the connection cannot be made; `firstSoundKey` to `lastSoundKey` are the
// numbers of the function keys that switch sounds.
void takeSeat(const net::JoinLink& link, int firstSoundKey, int lastSoundKey);

}  // namespace quendarilo::web
