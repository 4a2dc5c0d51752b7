/*
 * Writes a join link as text and reads one back, with both directions passing through linkRefusal
 * so that they accept the same links. formatLink checks the fields first and then joins them,
 * percent-encoding the addresses; parseLink splits the text at '#', '&' and '=', decodes each
 * value, fills a JoinLink and checks it as a whole at the end. The addresses of both go through
 * urlRefusal, which takes an address apart and hands host, port and path to small character
 * checks. Nothing here keeps state between calls, and refusals describe a fault without quoting
 * the value.
 */
#include "net/link.h"

#include <stdexcept>

#include "net/nkey.h"

namespace quendarilo::net {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Labels are the parts between dots, each 1 to 63 characters with no dash at either end. The loop
// runs one step past the last character so that the final label is checked too: "a.b" closes "a"
// at the dot and "b" at the end, while "a." and "a..b" both leave an empty label and are refused.
bool validHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t labelStart = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      const std::string_view label = host.substr(labelStart, i - labelStart);
      if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
      labelStart = i + 1;
    } else if (!isAlpha(host[i]) && !isDigit(host[i]) && host[i] != '-') {
      return false;
    }
  }
  return true;
}

bool validIpv6(std::string_view address) {
  if (address.size() < 2 || address.size() > 45) return false;
  bool colon = false;
  for (const char c : address) {
    if (c == ':') colon = true;
    if (!isHex(c) && c != ':' && c != '.') return false;
  }
  return colon;
}

bool validPath(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '%') {
      // An escape needs two characters after the '%': in "%4" the index i + 2 equals the size, so
      // it is refused before anything past the end is read.
      if (i + 2 >= path.size() || !isHex(path[i + 1]) || !isHex(path[i + 2])) return false;
      i += 2;
    } else if (!isUnreserved(c) && c != '/') {
      return false;
    }
  }
  return true;
}

std::string percentEncoded(std::string_view value) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : value) {
    if (isUnreserved(c)) {
      encoded += c;
    } else {
      // char may be signed; without the cast a byte above 127 would shift to a negative value and
      // index outside kHex.
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kHex[byte >> 4U];
      encoded += kHex[byte & 15U];
    }
  }
  return encoded;
}

// The decoded value, or nothing when an escape is broken or a decoded byte is
// not a printable ASCII letter.
Refusable<std::string> percentDecoded(std::string_view value) {
  std::string decoded;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '%') {
      if (i + 2 >= value.size() || !isHex(value[i + 1]) || !isHex(value[i + 2])) {
        return Refusable<std::string>::refused("a broken %-escape");
      }
      // "%3A" gives 3 * 16 + 10 = 58, which is ':'. The result goes through the same test below as
      // a plain character, so "%20" is refused just as a raw space is.
      c = static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
      i += 2;
    }
    // Where char is signed, bytes above 127 are negative and fail the first comparison; where it
    // is unsigned they fail the second.
    if (c <= ' ' || c > '~') return Refusable<std::string>::refused("a space, control or non-ASCII character");
    decoded += c;
  }
  return decoded;
}

// Why the link's fields cannot make a join link; empty when they can.
std::string linkRefusal(const JoinLink& link) {
  if (const std::string why = urlRefusal(link.page, {"http", "https"}, true); !why.empty()) {
    return "The link's page address " + why;
  }
  if (!validGameId(link.game)) return "The link's game is not a game id (26 letters a-z and digits 2-7).";
  // parseLink only ever sets a seat or a watcher, so this stops callers of formatLink who pass the
  // host's role.
  if (link.role.kind == Role::Kind::Host) return "A link is for a seat or a watcher, not for the host.";
  if (link.role.kind == Role::Kind::Seat && (link.role.seat < 1 || link.role.seat > kSeats)) {
    return "The link's seat is not 1 to 4 or watch.";
  }
  if (link.websocketUrls.empty() && link.serverUrls.empty()) return "The link names no server (ws or nats).";
  if (link.websocketUrls.size() > kMaxServers || link.serverUrls.size() > kMaxServers) {
    return "The link names more than " + std::to_string(kMaxServers) + " servers of one kind.";
  }
  for (const std::string& url : link.websocketUrls) {
    if (const std::string why = urlRefusal(url, {"ws", "wss"}, true); !why.empty()) {
      return "The link's ws address " + why;
    }
  }
  for (const std::string& url : link.serverUrls) {
    if (const std::string why = urlRefusal(url, {"nats"}, false); !why.empty()) {
      return "The link's nats address " + why;
    }
  }
  if (const Refusable<KeyBytes> seed = decodeUserSeed(link.seed); !seed) return "In the link: " + seed.refusal();
  return "";
}

}  // namespace

// The refusal is the tail of a sentence, such as "has an empty port.", because callers put their
// own beginning before it ("The link's page address "). Checks run from the whole text inwards,
// and the first that fails decides the answer.
std::string urlRefusal(std::string_view url, std::initializer_list<std::string_view> schemes, bool pathAllowed) {
  if (url.size() > kMaxUrlLength) return "is too long.";
  for (const char c : url) {
    if (c <= ' ' || c > '~') return "has a space, a control or a non-ASCII character.";
  }
  const std::size_t separator = url.find("://");
  bool knownScheme = false;
  for (const std::string_view scheme : schemes) knownScheme = knownScheme || url.substr(0, separator) == scheme;
  // The missing separator needs its own test: substr(0, npos) is the whole text, so a bare "http"
  // would count as a known scheme and the substr below would start from a meaningless position.
  if (separator == std::string_view::npos || !knownScheme) {
    std::string names;
    for (const std::string_view scheme : schemes) names += (names.empty() ? "" : " or ") + std::string(scheme) + "://";
    return "does not start with " + names + ".";
  }
  std::string_view rest = url.substr(separator + 3);
  const std::size_t pathStart = rest.find('/');
  const std::string_view authority = rest.substr(0, pathStart);
  const std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  if (authority.find('@') != std::string_view::npos) return "carries a user name or password.";
  std::string_view host = authority;
  std::string_view port;
  // Brackets are handled first because an IPv6 address is full of colons, and the split at the
  // first colon used for names would cut it apart. In "[::1]:4222" the bracket closes at 4, the
  // address is "::1" and what follows is ":4222".
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || !validIpv6(authority.substr(1, close - 1))) {
      return "has a bad IPv6 address.";
    }
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return "has something after its IPv6 address.";
      port = after.substr(1);
      if (port.empty()) return "has an empty port.";
    }
  } else {
    // The first colon splits, so "h:1:2" has the port "1:2" and is refused as not a number.
    if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return "has an empty port.";
    }
    if (!validHostName(host)) return "has a bad host name.";
  }
  if (!port.empty()) {
    // Five digits at most keep the sum below 100000, so value cannot overflow. Leading zeros count
    // towards the five: "00080" is read as 80.
    if (port.size() > 5) return "has a port that is not 1 to 65535.";
    int value = 0;
    for (const char c : port) {
      if (!isDigit(c)) return "has a port that is not a number.";
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return "has a port that is not 1 to 65535.";
  }
  if (!pathAllowed && !path.empty() && path != "/") return "has a path, which a server address does not take.";
  // This is also what refuses a query or a fragment after a path, since '?' and '#' are not in the
  // path's alphabet. For a page that matters: its text can hold no '#', so the first '#' of a link
  // is the one that starts the fields.
  if (!validPath(path)) return "has a path with characters other than letters, digits, - . _ ~ / and %-escapes.";
  return "";
}

std::string formatLink(const JoinLink& link) {
  if (const std::string why = linkRefusal(link); !why.empty()) throw std::invalid_argument(why);
  // The page, the game and the key go in unencoded: linkRefusal has just confined the game and the
  // key to letters and digits, and the page stands before the '#'.
  std::string text = link.page + "#game=" + link.game + "&seat=";
  text += link.role.kind == Role::Kind::Seat ? std::to_string(link.role.seat) : "watch";
  for (const std::string& url : link.websocketUrls) text += "&ws=" + percentEncoded(url);
  for (const std::string& url : link.serverUrls) text += "&nats=" + percentEncoded(url);
  text += "&key=" + link.seed;
  // Checked on the finished text, because addresses that are each within kMaxUrlLength can still
  // add up to too much: eight of 512 characters already make 4096 before encoding.
  if (text.size() > kMaxLinkLength) throw std::invalid_argument("The link would be too long.");
  return text;
}

Refusable<JoinLink> parseLink(std::string_view text) {
  using Refused = Refusable<JoinLink>;
  if (text.size() > kMaxLinkLength) return Refused::refused("The link is too long.");
  const std::size_t hash = text.find('#');
  if (hash == std::string_view::npos) return Refused::refused("The link has no game in it (nothing after '#').");
  JoinLink link;
  link.page = std::string(text.substr(0, hash));
  const std::string_view fragment = text.substr(hash + 1);
  bool seenGame = false;
  bool seenSeat = false;
  bool seenKey = false;
  std::size_t start = 0;
  // start may equal the size, so an empty fragment or a trailing '&' still yields one empty field,
  // which is refused for having no '='. After the last field start is size + 1 and the loop ends.
  while (start <= fragment.size()) {
    std::size_t end = fragment.find('&', start);
    if (end == std::string_view::npos) end = fragment.size();
    const std::string_view field = fragment.substr(start, end - start);
    start = end + 1;
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) return Refused::refused("The link has a field without '=' after '#'.");
    const std::string_view name = field.substr(0, equals);
    // Decoded here but tested only after the name is known to be one of the five, so the refusal
    // can repeat the name without echoing arbitrary text from the link.
    const Refusable<std::string> value = percentDecoded(field.substr(equals + 1));
    // Stays null for ws and nats, the two fields that may be repeated.
    bool* seen = nullptr;
    if (name == "game") {
      seen = &seenGame;
    } else if (name == "seat") {
      seen = &seenSeat;
    } else if (name == "key") {
      seen = &seenKey;
    } else if (name != "ws" && name != "nats") {
      return Refused::refused("The link has a field other than game, seat, ws, nats and key.");
    }
    if (!value) return Refused::refused("The link's " + std::string(name) + " has " + value.refusal() + ".");
    if (seen != nullptr) {
      if (*seen) return Refused::refused("The link gives its " + std::string(name) + " twice.");
      *seen = true;
    }
    if (name == "game") {
      link.game = value.value();
    } else if (name == "key") {
      link.seed = value.value();
    } else if (name == "ws") {
      // Tested before adding, so the list never grows past kMaxServers however many fields the
      // link holds.
      if (link.websocketUrls.size() == kMaxServers) return Refused::refused("The link names too many ws servers.");
      link.websocketUrls.push_back(value.value());
    } else if (name == "nats") {
      if (link.serverUrls.size() == kMaxServers) return Refused::refused("The link names too many nats servers.");
      link.serverUrls.push_back(value.value());
    } else if (value.value() == "watch") {
      link.role = Role::watcher();
    } else if (value.value().size() == 1 && value.value()[0] >= '1' && value.value()[0] < '1' + kSeats) {
      link.role = Role::seatOf(value.value()[0] - '0');
    } else {
      return Refused::refused("The link's seat is not 1 to 4 or watch.");
    }
  }
  if (!seenGame) return Refused::refused("The link has no game.");
  // The flag is needed because a JoinLink starts as a watcher: without it, a link with no seat
  // would quietly become a watcher's.
  if (!seenSeat) return Refused::refused("The link has no seat.");
  if (!seenKey) return Refused::refused("The link has no key.");
  // The loop checks form alone; the page, the game id, the addresses, the key's checksum and the
  // need for at least one server are settled here.
  if (const std::string why = linkRefusal(link); !why.empty()) return Refused::refused(why);
  return link;
}

}  // namespace quendarilo::net
