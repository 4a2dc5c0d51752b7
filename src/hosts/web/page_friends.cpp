/*
 * Runs a game hosted from the browser tab, with the page's script doing the networking and this
 * code checking and steering it. open() must come first: it takes seven lines of text from the
 * page, refuses them at the first flaw, keeps the addresses, game id and link seeds, and then
 * polls the page's arrivals until the connection is settled. After that publish() sends bytes out,
 * while nextMessage() drains the same queue of arrivals, which carries both game messages and news
 * of the connection. showLinks() builds the friends' links from what open() kept, and close()
 * takes them away.
 */
#include "hosts/web/page_friends.h"

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "net/link.h"
#include "net/lobby.h"
#include "net/nkey.h"
#include "net/subjects.h"
#include "wire/wire.h"

// The page's side is web/page/network.js, through Module.page (web/page.js).

// clang-format off
EM_JS(int, qd_page_friends_offered, (), {
  return Module['page'].friendsOffered() ? 1 : 0;
});
// The page's address, the broker's WebSocket and client addresses, the
// lobby's seed, 16 random bytes in hex, the five public keys and the four
// seeds of the links, a line each (the host's seed stays in the page); empty
// when the page cannot host.
EM_ASYNC_JS(int, qd_page_prepare_hosting, (char* buffer, int size), {
  const text = await Module['page'].prepareHosting();
  stringToUTF8(text, buffer, size);
  return lengthBytesUTF8(text);
});
// The subjects come as one string and are split at each space, so the caller joins them with
// exactly one space and no subject may contain one.
EM_JS(void, qd_page_host_connect, (const char* lobbySubject, const char* creation, const char* subjects), {
  Module['page'].hostConnect(UTF8ToString(lobbySubject), UTF8ToString(creation), UTF8ToString(subjects).split(' '));
});
// As qd_page_next_arrival (page_seat.cpp), with the message's subject.
EM_JS(int, qd_page_next_hosted_arrival, (char* kind, int kindSize, char* subject, int subjectSize, std::uint8_t* bytes, int size), {
  const arrival = Module['page'].nextArrival();
  if (arrival === null) return -1;
  stringToUTF8(arrival.kind, kind, kindSize);
  stringToUTF8(arrival.subject || "", subject, subjectSize);
  const data = arrival.bytes;
  HEAPU8.set(data.subarray(0, Math.min(data.length, size)), bytes);
  return data.length;
});
// slice() copies the bytes out of the program's memory, so the page may still hold them after the
// caller's buffer has been reused or freed.
EM_JS(void, qd_page_host_publish, (const char* subject, const std::uint8_t* bytes, int length), {
  Module['page'].publish(UTF8ToString(subject), HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, qd_page_show_links, (const char* line, const char* links), {
  Module['page'].showLinks(UTF8ToString(line), UTF8ToString(links).split('\n'));
});
EM_JS(void, qd_page_hide_links, (), {
  Module['page'].hideLinks();
  Module['page'].leave(false);
});
EM_JS(int, qd_page_hand_over_asked, (), {
  return Module['page'].handOverAsked() ? 1 : 0;
});
// clang-format on

namespace quendarilo::web {

namespace {

constexpr std::size_t kSubjectBytes = 128;
constexpr auto kRandomBytes = 16;

// Keeps empty lines in the middle, so a blank field still counts and the later fields keep their
// places; a newline at the very end adds no line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Runs of blanks count as one separator, and an empty line gives no words.
std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Takes lowercase digits only: 'f' gives 15, while 'F' gives -1 as any other character does.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

const char* const kCannotHost =
    "This page cannot host a game for friends: the game's server that serves it did not say how to reach it.";

}  // namespace

std::string FriendsGame::open() {
  std::vector<char> text(4096);
  const int length = qd_page_prepare_hosting(text.data(), static_cast<int>(text.size()));
  // The page returns the text's full length even when it had to cut it to fit. The terminating
  // zero needs a byte too, so 4095 bytes is the longest text that arrives whole, and 4096 or more
  // is refused.
  if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return kCannotHost;
  const std::vector<std::string> lines = linesOf(std::string(text.data(), static_cast<std::size_t>(length)));
  if (lines.size() != 7) return kCannotHost;
  pageAddress_ = lines[0];
  if (!net::urlRefusal(pageAddress_, {"http", "https"}, true).empty()) return kCannotHost;
  websocketUrls_ = wordsOf(lines[1]);
  serverUrls_ = wordsOf(lines[2]);
  // At least one WebSocket address is required, since the links and the encryption notice are
  // built from them. The client addresses below may be none at all.
  if (websocketUrls_.empty() || websocketUrls_.size() > net::kMaxServers) return kCannotHost;
  if (serverUrls_.size() > net::kMaxServers) return kCannotHost;
  for (const std::string& url : websocketUrls_) {
    if (!net::urlRefusal(url, {"ws", "wss"}, false).empty()) return kCannotHost;
  }
  for (const std::string& url : serverUrls_) {
    if (!net::urlRefusal(url, {"nats"}, false).empty()) return kCannotHost;
  }
  if (!net::decodeUserSeed(lines[3])) return kCannotHost;
  const std::string& random = lines[4];
  if (random.size() != 2 * kRandomBytes) return kCannotHost;
  std::array<std::uint8_t, kRandomBytes> bits{};
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const int high = hexDigit(random[2 * i]);
    const int low = hexDigit(random[2 * i + 1]);
    if (high < 0 || low < 0) return kCannotHost;
    // Two digits make a byte, the high one first: "1f" gives 1 * 16 + 15 = 31. The 32 digits thus
    // fill all 16 bytes.
    bits[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  game_ = net::gameIdOf(bits);
  const std::vector<std::string> keys = wordsOf(lines[5]);
  const std::vector<std::string> seeds = wordsOf(lines[6]);
  if (keys.size() != 5 || seeds.size() != 4) return kCannotHost;
  for (const std::string& seed : seeds) {
    if (!net::decodeUserSeed(seed)) return kCannotHost;
  }
  // The order matters: showLinks() derives each link's role from the position here, so the three
  // seats come first and the watcher last.
  seeds_ = {{"Player 2", seeds[0]}, {"Player 3", seeds[1]}, {"Player 4", seeds[2]}, {"Watch", seeds[3]}};
  // Formatting is also a check: keys or an id it cannot accept make it throw, and the game is
  // refused before the page is asked to connect.
  std::string creationText;
  try {
    creationText = net::formatCreation(net::GameCreation{game_, keys[0], {keys[1], keys[2], keys[3]}, keys[4]});
  } catch (const std::invalid_argument&) {
    return kCannotHost;
  }
  const std::string subjects = net::allKeysSubject(game_) + " " + net::allSyncSubject(game_);
  qd_page_host_connect(std::string(net::kLobbySubject).c_str(), creationText.c_str(), subjects.c_str());
  // Until the page says how it went: the lobby lets the game in within seconds.
  buffer_.resize(wire::kMaxMessageBytes);
  // Ends only on one of the four answers below; an arrival of another kind is taken from the queue
  // and dropped. The longest kind looked for, "unreachable", has 11 letters and fits the 16 bytes
  // with its terminating zero.
  for (;;) {
    std::array<char, 16> kind{};
    std::array<char, kSubjectBytes> subject{};
    const int got = qd_page_next_hosted_arrival(kind.data(), static_cast<int>(kind.size()), subject.data(),
                                                static_cast<int>(subject.size()), buffer_.data(),
                                                static_cast<int>(buffer_.size()));
    if (got < 0) {
      // Gives control back to the browser, whose network events cannot run while this code does;
      // looping without it would freeze the tab and no answer could ever arrive.
      emscripten_sleep(20);
      continue;
    }
    const std::string_view said(kind.data());
    if (said == "connected") {
      connected_ = true;
      return "";
    }
    if (said == "refused") {
      return "The game's server did not let this game in (it may have as many games as it takes): try again "
             "later.";
    }
    if (said == "missing") return "This page cannot host a game: it was built without nats.ws.";
    if (said == "unreachable") return "The game's server cannot be reached: is it still running?";
  }
}

// The result is the connection's state as last heard by open() or nextMessage(), not a sign that
// these bytes were delivered.
bool FriendsGame::publish(const std::string& subject, std::span<const std::uint8_t> bytes) {
  qd_page_host_publish(subject.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  return connected_;
}

// Returns one message a call, and false once the queue is empty. News of the connection met on the
// way updates connected_ and is passed over, so connected() stays current only while this is
// called regularly. open() must have sized buffer_ before.
bool FriendsGame::nextMessage(std::string& subject, std::vector<std::uint8_t>& data) {
  for (;;) {
    std::array<char, 16> kind{};
    std::array<char, kSubjectBytes> named{};
    const int got = qd_page_next_hosted_arrival(kind.data(), static_cast<int>(kind.size()), named.data(),
                                                static_cast<int>(named.size()), buffer_.data(),
                                                static_cast<int>(buffer_.size()));
    if (got < 0) return false;
    const std::string_view said(kind.data());
    if (said == "lost") connected_ = false;
    if (said == "back") connected_ = true;
    if (said != "message") continue;
    subject = named.data();
    // Longer than any message: an empty one, which the shared game drops.
    const auto length = static_cast<std::size_t>(got);
    data.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length <= buffer_.size() ? length : 0));
    return true;
  }
}

void FriendsGame::showLinks() const {
  bool encrypted = true;
  for (const std::string& url : websocketUrls_) encrypted = encrypted && url.starts_with("wss://");
  std::string line = "Your friends join this game with these links, one for each; open one in a browser, or in a "
                     "terminal: quendarilo --join 'LINK'. You are player 1.";
  if (!encrypted) line += " LAN game: not encrypted.";
  std::string links;
  for (std::size_t i = 0; i < seeds_.size(); ++i) {
    net::JoinLink link;
    link.page = pageAddress_;
    link.websocketUrls = websocketUrls_;
    link.serverUrls = serverUrls_;
    link.game = game_;
    // Positions 0, 1 and 2 become seats 2, 3 and 4, the host being player 1; position 3 is the
    // watcher.
    link.role = i < 3 ? net::Role::seatOf(static_cast<int>(i) + 2) : net::Role::watcher();
    link.seed = seeds_[i].second;
    std::string text;
    try {
      text = net::formatLink(link);
    } catch (const std::invalid_argument&) {
      // A link that cannot be formatted is left out together with its label, and the others are
      // still shown.
      continue;
    }
    // Labels and links alternate, a line each, so the page's split at newlines gives a label at
    // every even index and its link right after it.
    links += (links.empty() ? "" : "\n") + seeds_[i].first + "\n" + text;
  }
  qd_page_show_links(line.c_str(), links.c_str());
}

void FriendsGame::close() {
  qd_page_hide_links();
  // From here publish() and connected() both report that there is no connection.
  connected_ = false;
}

bool friendsOffered() { return qd_page_friends_offered() != 0; }

bool handOverAsked() { return qd_page_hand_over_asked() != 0; }

}  // namespace quendarilo::web
