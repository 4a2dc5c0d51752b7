// A join link: the address of the game's page with everything a device needs
// to take a seat (or to watch) after the '#', which a browser never sends to
// the web server:
//
//   http://HOST:PORT/#game=<id>&seat=<1-4 or watch>&ws=<url>&nats=<url>&key=<seed>
//
// Fields:
// - game: the game id (subjects.h).
// - seat: 1 to 4, or "watch" for a watcher.
// - ws:   the broker's WebSocket address (ws:// or wss://), for a browser.
// - nats: the broker's client address (nats://), for a terminal.
//   ws and nats may each be given up to kMaxServers times (a cluster), in any
//   order; at least one of them is given.
// - key:  the seat's NKey seed ("SU...", nkey.h), the secret that lets it
//   type (a watcher's lets it read).
// Values are percent-encoded (everything but A-Z a-z 0-9 - . _ ~).
//
// Rules:
// - Parsing is strict: the page is http(s), every field known and given once
//   (ws and nats aside), the game id of the right alphabet and length, the
//   seat in range, the key a user seed with a good checksum, each address of
//   its own schemes with a plain host (letters, digits, dots and dashes, or an
//   IPv6 literal in brackets), an optional port 1-65535, no user name or
//   password and no query. Anything else is refused in one line that names
//   the field and never repeats its value (a link comes from a stranger; its
//   key is a secret).
// - Formatting checks the same things and throws std::invalid_argument
//   naming the bad field, so a link made here always parses back.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "net/refusable.h"
#include "net/subjects.h"

namespace quendarilo::net {

constexpr std::size_t kMaxServers = 8;
constexpr std::size_t kMaxLinkLength = 4096;
constexpr std::size_t kMaxUrlLength = 512;

struct JoinLink {
  std::string page;                        // http(s)://host[:port][/path]
  std::vector<std::string> websocketUrls;  // ws:// or wss://
  std::vector<std::string> serverUrls;     // nats://
  std::string game;
  Role role = Role::watcher();  // a seat or a watcher, never the host
  std::string seed;             // the secret: never log it

  bool operator==(const JoinLink&) const = default;
};

std::string formatLink(const JoinLink& link);
Refusable<JoinLink> parseLink(std::string_view text);

// Empty when the address is one of the schemes (written without "://") with a
// plain host and port as above (a path only where pathAllowed); else why not,
// without repeating the address.
std::string urlRefusal(std::string_view url, std::initializer_list<std::string_view> schemes, bool pathAllowed);

}  // namespace quendarilo::net
