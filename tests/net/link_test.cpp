// Join links: what a good link carries, that every link made here reads back
// the same, and a table of hostile or broken links, each refused in a line
// that names the field and never repeats the key.
#include "net/link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/nkey.h"

namespace quendarilo::net {
namespace {

// This is the same seed text as the documented one in nkey_test.cpp, so its checksum is right and
// a link that carries it can be refused only for some other reason.
constexpr std::string_view kSeed = "SUACSSL3UAHUDXKFSNVUZRF5UHPMWZ6BFDTJ7M6USDXIEDNPPQYYYCU3VY";
// A game id has 26 letters of five bits, 130 in all, for 128 bits of id. The last letter must
// therefore leave its two low bits zero, and the closing 'a', which stands for 0, does.
constexpr std::string_view kGame = "abcdefghijklmnopqrstuvwxya";

// Returns a fresh link by value with every field filled in, so a test can change one field and
// know that nothing else differs from a link that formats and parses.
JoinLink sampleLink() {
  JoinLink link;
  link.page = "http://192.168.1.20:8080/";
  link.websocketUrls = {"ws://192.168.1.20:4223"};
  link.serverUrls = {"nats://192.168.1.20:4222"};
  link.game = std::string(kGame);
  link.role = Role::seatOf(2);
  link.seed = std::string(kSeed);
  return link;
}

TEST(Link, AFormattedLinkCarriesEverythingAfterTheHashAndParsesBack) {
  const std::string text = formatLink(sampleLink());
  // The whole text is spelled out to fix the order of the fields (game, seat, ws, nats, key) and
  // the escaping: inside a field ':' becomes %3A and '/' becomes %2F, while the page before '#'
  // stays as it was.
  EXPECT_EQ(text, "http://192.168.1.20:8080/#game=" + std::string(kGame) +
                      "&seat=2&ws=ws%3A%2F%2F192.168.1.20%3A4223&nats=nats%3A%2F%2F192.168.1.20%3A4222&key=" +
                      std::string(kSeed));
  const Refusable<JoinLink> parsed = parseLink(text);
  // The ASSERT ends the test with the refusal's words before the next line asks a refused result
  // for its value.
  ASSERT_TRUE(parsed) << parsed.refusal();
  EXPECT_EQ(parsed.value(), sampleLink());
}

TEST(Link, VariedGoodLinksRoundTrip) {
  std::vector<JoinLink> links;
  JoinLink watcher = sampleLink();
  // A watcher has no seat number. This link also has only a websocket address, which shows that
  // either address list may be empty as long as the other is not.
  watcher.role = Role::watcher();
  watcher.page = "https://play.example.org/games/quendarilo/";
  watcher.websocketUrls = {"wss://play.example.org/nats"};
  watcher.serverUrls.clear();
  links.push_back(watcher);
  JoinLink terminalOnly = sampleLink();
  terminalOnly.role = Role::seatOf(4);
  terminalOnly.websocketUrls.clear();
  // Covers three addresses of one kind, an IPv6 host in brackets, whose own colons must not be
  // taken for the port's, and an address with no port at all.
  terminalOnly.serverUrls = {"nats://[::1]:4222", "nats://a.example:4222", "nats://b.example"};
  links.push_back(terminalOnly);
  JoinLink fresh = sampleLink();
  fresh.game = newGameId();
  fresh.seed = UserKey::generate().seedText();
  fresh.role = Role::seatOf(1);
  // This page has no slash at the end. The link read back must equal the one formatted, so parsing
  // may not add one.
  fresh.page = "http://localhost:8000";
  links.push_back(fresh);
  for (const JoinLink& link : links) {
    const std::string text = formatLink(link);
    SCOPED_TRACE(text);
    const Refusable<JoinLink> parsed = parseLink(text);
    ASSERT_TRUE(parsed) << parsed.refusal();
    EXPECT_EQ(parsed.value(), link);
  }
}

TEST(Link, AddressesTypedUnescapedInTheFragmentAreReadToo) {
  // A person who types the link by hand may leave ':' and '/' as they are.
  const Refusable<JoinLink> parsed = parseLink("http://h:1/#game=" + std::string(kGame) +
                                               "&seat=watch&ws=ws://h:2&key=" + std::string(kSeed));
  ASSERT_TRUE(parsed) << parsed.refusal();
  EXPECT_EQ(parsed.value().websocketUrls, std::vector<std::string>{"ws://h:2"});
  // The word "watch" in the seat field is read as the watcher's role, where a number would be read
  // as a seat.
  EXPECT_EQ(parsed.value().role, Role::watcher());
}

TEST(Link, HostileAndBrokenLinksAreRefusedNamingTheField) {
  const std::string page = "http://h:8080/";
  // The next three pieces are good fields. Most rows below join them around one bad or absent
  // part, so that the refusal can be traced to that part.
  const std::string game = "game=" + std::string(kGame);
  const std::string key = "key=" + std::string(kSeed);
  const std::string ws = "ws=ws%3A%2F%2Fh%3A4223";
  const auto link = [&](const std::string& fields) { return page + "#" + fields; };
  std::string badChecksum(kSeed);
  // Replaces one letter by another of the same alphabet. The choice between 'A' and 'B' makes sure
  // the letter really changes; here 'H' becomes 'A', so length and letters stay right and only the
  // checksum can tell.
  badChecksum[10] = badChecksum[10] == 'A' ? 'B' : 'A';
  struct Case {
    std::string text;
    std::string why;  // words the refusal holds
  };
  // Each row pairs a link with words its refusal must hold. Several rows sit just past a limit:
  // seat 0 and seat 5 lie either side of 1 to 4, port 65536 is one more than 16 bits can hold, and
  // nine ws fields are too many. A row such as "%2&" cuts an escape short, because the '&' ends
  // the field after a single digit.
  const std::vector<Case> cases = {
      {"", "nothing after '#'"},
      {page, "nothing after '#'"},
      {link(""), "without '='"},
      {link(game + "&seat=1&" + ws), "no key"},
      {link("seat=1&" + ws + "&" + key), "no game"},
      {link(game + "&" + ws + "&" + key), "no seat"},
      {link(game + "&seat=1&" + key), "no server"},
      {link(game + "&seat=1&" + ws + "&" + key + "&"), "without '='"},
      {link(game + "&seat=1&" + ws + "&" + key + "&extra=1"), "other than"},
      {link(game + "&" + game + "&seat=1&" + ws + "&" + key), "game twice"},
      {link(game + "&seat=1&seat=2&" + ws + "&" + key), "seat twice"},
      {link(game + "&seat=1&" + ws + "&" + key + "&" + key), "key twice"},
      // The game id.
      {link("game=ABCDEFGHIJKLMNOPQRSTUVWXYA&seat=1&" + ws + "&" + key), "game"},
      {link("game=abc&seat=1&" + ws + "&" + key), "game"},
      {link("game=qd.>&seat=1&" + ws + "&" + key), "game"},
      {link("game=abcdefghijklmnopqrstuvwx%2A&seat=1&" + ws + "&" + key), "game"},
      // The seat.
      {link(game + "&seat=0&" + ws + "&" + key), "seat"},
      {link(game + "&seat=5&" + ws + "&" + key), "seat"},
      {link(game + "&seat=12&" + ws + "&" + key), "seat"},
      {link(game + "&seat=host&" + ws + "&" + key), "seat"},
      {link(game + "&seat=&" + ws + "&" + key), "seat"},
      // The key.
      {link(game + "&seat=1&" + ws + "&key=" + badChecksum), "checksum"},
      {link(game + "&seat=1&" + ws + "&key=UDXU4RCSJNZOIQHZNWXHXORDPRTGNJAHAHFRGZNEEJCPQTT2M7NLCNF4"), "key"},
      {link(game + "&seat=1&" + ws + "&key="), "key"},
      // Addresses: schemes, hosts, ports, user names, paths, controls.
      {link(game + "&seat=1&ws=javascript%3Aalert(1)&" + key), "ws address"},
      {link(game + "&seat=1&ws=http%3A%2F%2Fh%3A1&" + key), "ws address"},
      {link(game + "&seat=1&nats=ws%3A%2F%2Fh%3A1&" + key), "nats address"},
      {link(game + "&seat=1&nats=tls%3A%2F%2Fh%3A1&" + key), "nats address"},
      {link(game + "&seat=1&nats=nats%3A%2F%2Fh%3A1%2Fpath&" + key), "path"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fuser%3Apass%40h%3A1&" + key), "user name"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%3A0&" + key), "port"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%3A65536&" + key), "port"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%3Aabc&" + key), "port"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%3A&" + key), "port"},
      {link(game + "&seat=1&ws=ws%3A%2F%2F%3A1&" + key), "host"},
      {link(game + "&seat=1&ws=ws%3A%2F%2F-h%3A1&" + key), "host"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh_1%3A1&" + key), "host"},
      {link(game + "&seat=1&ws=ws%3A%2F%2F%5Bzz%5D%3A1&" + key), "IPv6"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%0A%3A1&" + key), "control"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%1B%5B2J&" + key), "control"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%C3%A9&" + key), "non-ASCII"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%3A1%3Fq%3D1&" + key), "ws address"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%3A1%2F%22&" + key), "path"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%2&" + key), "broken %-escape"},
      {link(game + "&seat=1&ws=ws%3A%2F%2Fh%zz&" + key), "broken %-escape"},
      {link(game + "&seat=1&ws=ws://h 1&" + key), "control"},
      // The page itself.
      {"javascript:alert(1)#" + game + "&seat=1&" + ws + "&" + key, "page address"},
      {"file:///etc/passwd#" + game + "&seat=1&" + ws + "&" + key, "page address"},
      {"http://h:1/?x=1#" + game + "&seat=1&" + ws + "&" + key, "page address"},
      {"http://h\x1b[2J:1/#" + game + "&seat=1&" + ws + "&" + key, "page address"},
      {"http://evil@h/#" + game + "&seat=1&" + ws + "&" + key, "page address"},
      // Too many servers, too long a link.
      {link(game + "&seat=1&" + ws + "&" + ws + "&" + ws + "&" + ws + "&" + ws + "&" + ws + "&" + ws + "&" + ws +
            "&" + ws + "&" + key),
       "too many"},
      {link(game + "&seat=1&ws=ws%3A%2F%2F" + std::string(600, 'h') + "&" + key), "too long"},
      {link(game + "&seat=1&" + ws + "&" + key + std::string(5000, 'A')), "too long"},
  };
  for (const Case& hostile : cases) {
    // Two rows hold hundreds or thousands of filler letters, so the trace shows no more than the
    // first 200 characters.
    SCOPED_TRACE(hostile.text.substr(0, 200));
    const Refusable<JoinLink> parsed = parseLink(hostile.text);
    ASSERT_FALSE(parsed);
    // Looks for a part of the refusal, not the whole sentence, so its wording can change as long
    // as the key words stay.
    EXPECT_NE(parsed.refusal().find(hostile.why), std::string::npos) << parsed.refusal();
    EXPECT_EQ(parsed.refusal().find(kSeed), std::string::npos) << "the refusal repeats the key";
    // Rows with an escape character or a line feed would fail here if the refusal quoted them,
    // since both lie below ' '. The check admits printable ASCII, from ' ' to '~'.
    for (const char c : parsed.refusal()) {
      EXPECT_TRUE(c >= ' ' && c <= '~') << "the refusal carries a character of the link";
    }
  }
}

TEST(Link, FormattingRefusesWhatCouldNotParseBack) {
  // Takes the link by value, so each call formats its own copy. The caller starts again from
  // sampleLink() before each change, which keeps one thing wrong at a time.
  const auto refused = [](JoinLink link) {
    EXPECT_THROW(formatLink(link), std::invalid_argument);
  };
  JoinLink link = sampleLink();
  // The join links in these tests are for seats and watchers; the host's role has no form in a
  // link, and parseLink() refuses "seat=host" too.
  link.role = Role::host();
  refused(link);
  link = sampleLink();
  // Role::seatOf(5) is built outside the EXPECT_THROW, so making the role must succeed and the
  // refusal has to come from formatLink().
  link.role = Role::seatOf(5);
  refused(link);
  link = sampleLink();
  link.websocketUrls = {"ws://h\n:1"};
  refused(link);
  link = sampleLink();
  // Either list may be empty, as the round trips show, but with both empty the link would name no
  // server to join.
  link.serverUrls.clear();
  link.websocketUrls.clear();
  refused(link);
  link = sampleLink();
  // Drops the first letter, which leaves 57 of the 58 letters a seed must have.
  link.seed = link.seed.substr(1);
  refused(link);
  link = sampleLink();
  link.page = "ftp://h/";
  refused(link);
}

}  // namespace
}  // namespace quendarilo::net
