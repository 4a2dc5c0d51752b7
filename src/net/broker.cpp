/*
 * Runs nats-server as a child process for one PrivateBroker, in a temporary folder that holds its
 * configuration and logs. The constructor checks its input, picks ports, writes the configuration
 * and starts the server, returning once the log says it is ready. addUsers rewrites that
 * configuration from users_ and has a running server reload it. pid_ is above zero while there is
 * a child to signal and wait for, and start, stop and addUsers all go by it. The child is stopped
 * before the folder is deleted.
 */
#include "net/broker.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/lobby.h"
#include "net/nkey.h"

namespace quendarilo::net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kConfigName = "server.conf";
constexpr const char* kLogName = "server.log";
constexpr const char* kOutputName = "output.log";  // what the server says before its log is open
constexpr std::chrono::milliseconds kPollStep{10};
constexpr std::chrono::milliseconds kStopGrace{2000};
constexpr int kLogLimitBytes = 1 << 20;

// Reads errno, so call it before anything that may change it, such as close.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// A listen address goes into the configuration as it is: letters, digits and
// the punctuation of addresses only.
bool plainHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (const char c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == ':';
    if (!plain) return false;
  }
  return true;
}

bool isIpv6(std::string_view host) { return host.find(':') != std::string_view::npos; }

std::string hostPort(std::string_view host, int port) {
  return (isIpv6(host) ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

// Where a client on this machine reaches a listener on `host`.
std::string reachableHost(const std::string& host) {
  if (host == "0.0.0.0") return "127.0.0.1";
  if (host == "::" || host == "[::]") return "::1";
  return host;
}

// The caller owns the returned list and must release it with freeaddrinfo.
addrinfo* resolve(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) throw BrokerError("The broker's address " + host + " cannot be used: " + gai_strerror(status));
  return found;
}

// A port nothing listens on now, as the kernel picks one.
int freePort(const std::string& host) {
  // Binding to port 0 lets the kernel choose, and getsockname reads the choice back. A failed step
  // leaves port at -1, which throws once the socket and the list are released.
  addrinfo* found = resolve(host, 0);
  int port = -1;
  const int socketFd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (socketFd >= 0 && bind(socketFd, found->ai_addr, found->ai_addrlen) == 0) {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (getsockname(socketFd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
      port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
  }
  // Built before the clean-up, since close may overwrite errno.
  const std::string why = systemError("No free port on " + host);
  if (socketFd >= 0) close(socketFd);
  freeaddrinfo(found);
  if (port <= 0) throw BrokerError(why);
  return port;
}

// A program asked for by path must be usable itself; there is no falling back to the search.
std::string findProgram(const std::string& asked) {
  if (!asked.empty()) {
    if (access(asked.c_str(), X_OK) != 0) throw BrokerError(systemError("The broker program " + asked));
    return asked;
  }
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/usr/local/sbin";
  std::istringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // Skipping empty and relative entries keeps the result independent of the current directory.
    if (folder.empty() || folder.front() != '/') continue;
    const std::string candidate = folder + "/nats-server";
    // X_OK also succeeds on a directory that may be searched, hence the test for a regular file.
    struct stat status {};
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  throw BrokerError("nats-server is not installed (Debian's package nats-server), so no broker can start.");
}

std::string quotedList(const std::vector<std::string>& subjects) {
  std::string list = "[";
  // A size of 1 means only the bracket is there, so no comma yet: a and b give ["a", "b"], and no
  // subjects give [].
  for (const std::string& subject : subjects) list += (list.size() > 1 ? ", \"" : "\"") + subject + "\"";
  return list + "]";
}

void checkUser(const BrokerUser& user) {
  if (!decodeUserPublicKey(user.publicKey)) throw BrokerError("A broker user's key is not a public user key.");
  if (!validGameId(user.game)) throw BrokerError("A broker user's game is not a game id.");
  if (user.role.kind == Role::Kind::Seat && (user.role.seat < 1 || user.role.seat > kSeats)) {
    throw BrokerError("A broker user's seat is not 1 to 4.");
  }
}

// The file from `offset` on, or whole when it is shorter (the server started
// a new one when it grew too long).
std::string readFrom(const std::filesystem::path& file, std::uintmax_t offset) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "";
  in.seekg(0, std::ios::end);
  if (static_cast<std::uintmax_t>(in.tellg()) < offset) offset = 0;
  in.seekg(static_cast<std::streamoff>(offset));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uintmax_t sizeOf(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // A log that does not exist yet counts as empty, so a first start reads it from the beginning.
  return error ? 0 : size;
}

int countOf(const std::string& text, std::string_view line) {
  int count = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++count;
  return count;
}

}  // namespace

// Whatever can be refused is checked before the folder is made, so those exceptions leave nothing
// on disk.
PrivateBroker::PrivateBroker(BrokerOptions options, std::vector<BrokerUser> users)
    : options_(std::move(options)), users_(std::move(users)) {
  if (!plainHost(options_.listenHost)) throw BrokerError("The broker's listen address is not a plain address.");
  if (users_.empty()) throw BrokerError("A broker needs at least one user.");
  if (!options_.lobbyKey.empty() && !decodeUserPublicKey(options_.lobbyKey)) {
    throw BrokerError("The lobby's key is not a public user key.");
  }
  for (std::size_t i = 0; i < users_.size(); ++i) {
    checkUser(users_[i]);
    // Passing i limits the search to earlier users, so a key is not compared with itself. The
    // lobby's key counts as taken too.
    if (knows(users_[i].publicKey, i)) throw BrokerError("A broker user's key is given twice.");
  }
  program_ = findProgram(options_.serverProgram);
  // Zero asks for a free port. A negative websocket or monitor port passes through unchanged, and
  // writeConfiguration then leaves that listener out.
  clientPort_ = options_.clientPort == 0 ? freePort(options_.listenHost) : options_.clientPort;
  websocketPort_ = options_.websocketPort == 0 ? freePort(options_.listenHost) : options_.websocketPort;
  monitorPort_ = options_.monitorPort == 0 ? freePort(options_.listenHost) : options_.monitorPort;

  // The folder's name goes into the configuration in quotes: a TMPDIR with
  // anything but plain path letters is passed over.
  const char* temporary = std::getenv("TMPDIR");
  std::string base = "/tmp";
  if (temporary != nullptr && temporary[0] == '/' && std::strlen(temporary) < 200 &&
      std::all_of(temporary, temporary + std::strlen(temporary), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
               c == '-' || c == '_';
      })) {
    base = temporary;
  }
  std::string pattern = base + "/quendarilo-broker-XXXXXX";
  // mkdtemp fills in the X's in place and creates the folder for its owner alone, so pattern holds
  // the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw BrokerError(systemError("No private folder for the broker"));
  folder_ = pattern;
  // The destructor does not run when a constructor throws, so the child and the folder are cleared
  // away here.
  try {
    writeConfiguration();
    start();
  } catch (...) {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    throw;
  }
}

PrivateBroker::~PrivateBroker() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string PrivateBroker::clientUrl() const {
  return "nats://" + hostPort(reachableHost(options_.listenHost), clientPort_);
}

std::string PrivateBroker::websocketUrl() const {
  if (websocketPort_ < 0) return "";
  return "ws://" + hostPort(reachableHost(options_.listenHost), websocketPort_);
}

void PrivateBroker::writeConfiguration() const {
  std::ostringstream config;
  config << "# Written for one run of the game's private broker; public keys only.\n"
         << "host: \"" << options_.listenHost << "\"\n"
         << "port: " << clientPort_ << "\n"
         << "max_payload: " << options_.maxPayloadBytes << "\n"
         << "max_connections: " << options_.maxConnections << "\n"
         << "logfile: \"" << (folder_ / kLogName).string() << "\"\n"
         << "logfile_size_limit: " << kLogLimitBytes << "\n";
  if (monitorPort_ >= 0) config << "http: \"" << hostPort(options_.listenHost, monitorPort_) << "\"\n";
  if (websocketPort_ >= 0) {
    config << "websocket {\n  host: \"" << options_.listenHost << "\"\n  port: " << websocketPort_
           << "\n  no_tls: true\n}\n";
  }
  config << "authorization {\n  timeout: 2\n  users: [\n";
  for (const BrokerUser& user : users_) {
    Permissions permissions = permissionsOf(user.game, user.role);
    if (user.readsLobby) permissions.subscribe.emplace_back(kLobbySubject);
    config << "    {nkey: \"" << user.publicKey << "\", permissions: {publish: {allow: "
           << quotedList(permissions.publish) << "}, subscribe: {allow: " << quotedList(permissions.subscribe)
           << "}}}\n";
  }
  if (!options_.lobbyKey.empty()) {
    // The lobby's key can publish to one subject; ">" matches every subject in NATS, so it can
    // subscribe to none.
    config << "    {nkey: \"" << options_.lobbyKey << "\", permissions: {publish: {allow: "
           << quotedList({std::string(kLobbySubject)}) << "}, subscribe: {deny: [\">\"]}}}\n";
  }
  config << "  ]\n}\n";

  // Written beside and renamed over, so a reloading server never reads half a file.
  const std::filesystem::path fresh = folder_ / "server.conf.new";
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw BrokerError(systemError("The broker's configuration cannot be written"));
  const std::string text = config.str();
  std::size_t written = 0;
  while (written < text.size()) {
    // write may take only part of the text: if 1000 of 3000 bytes go out, the next round offers
    // the other 2000 from there.
    const ssize_t wrote = write(fd, text.data() + written, text.size() - written);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const std::string why = systemError("The broker's configuration cannot be written");
      close(fd);
      throw BrokerError(why);
    }
    written += static_cast<std::size_t>(wrote);
  }
  close(fd);
  if (rename(fresh.c_str(), (folder_ / kConfigName).c_str()) != 0) {
    throw BrokerError(systemError("The broker's configuration cannot be written"));
  }
}

// Returns with the server ready or throws. A failed exec, an early exit and a timeout each leave
// pid_ at 0 with the child reaped.
void PrivateBroker::start() {
  if (pid_ > 0) return;
  const std::filesystem::path logFile = folder_ / kLogName;
  // Only text past this point answers this start, so an older ready line in the log is not taken
  // for it.
  const std::uintmax_t logStart = sizeOf(logFile);
  const std::string config = (folder_ / kConfigName).string();
  const std::string output = (folder_ / kOutputName).string();
  const int outputFd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Carries errno back if exec fails. Both ends close on exec, so a successful exec gives the
  // parent end-of-file (0 bytes), and a failed one gives it the error number.
  int execPipe[2] = {-1, -1};
  if (outputFd < 0 || nullFd < 0 || pipe2(execPipe, O_CLOEXEC) != 0) {
    const std::string why = systemError("The broker cannot start");
    for (const int fd : {outputFd, nullFd, execPipe[0], execPipe[1]}) {
      if (fd >= 0) close(fd);
    }
    throw BrokerError(why);
  }
  // Everything the child needs is made before fork: between fork and exec it
  // only makes system calls (the parent may have other threads).
  std::vector<char*> arguments = {program_.data(), const_cast<char*>("-c"), const_cast<char*>(config.c_str()),
                                  nullptr};
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // The kernel kills the server if the thread that forked it ends, so that thread has to outlive
    // the broker.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl took effect would trigger no signal; the changed parent id
    // reveals it.
    if (getppid() != parent) _exit(127);
    // Its own process group: the terminal's Ctrl-C and Ctrl-Z are the game's.
    setpgid(0, 0);
    // Blocked and ignored signals carry over an exec. Without this reset the server might miss the
    // SIGTERM of stop or the SIGHUP of addUsers.
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (const int signalNumber : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2}) {
      sigaction(signalNumber, &defaults, nullptr);
    }
    // Copies made by dup2 lose close-on-exec, so the three standard streams stay open in the
    // server.
    dup2(nullFd, STDIN_FILENO);
    dup2(outputFd, STDOUT_FILENO);
    dup2(outputFd, STDERR_FILENO);
    const int keep = execPipe[1];
    // Closes what was inherited except the pipe end that reports a failed exec: with keep at 9,
    // the loop closes 3 to 8 and close_range takes 10 and up.
    for (int fd = 3; fd < keep; ++fd) close(fd);
    close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
    execve(program_.c_str(), arguments.data(), environ);
    const int error = errno;
    (void)!write(execPipe[1], &error, sizeof error);
    // Unlike exit, _exit neither runs the parent's exit handlers nor flushes its copied stdio
    // buffers.
    _exit(127);
  }
  const int forkError = errno;
  close(outputFd);
  close(nullFd);
  // While the parent held this end open, the read below would never see end-of-file and would
  // block after a successful exec.
  close(execPipe[1]);
  if (child < 0) {
    close(execPipe[0]);
    errno = forkError;
    throw BrokerError(systemError("The broker cannot start"));
  }
  pid_ = child;
  int execError = 0;
  ssize_t got = 0;
  do {
    got = read(execPipe[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(execPipe[0]);
  if (got > 0) {
    // Reaps the failed child and clears pid_. errno is set afterwards because stop may change it
    // and systemError reads it.
    stop();
    errno = execError;
    throw BrokerError(systemError("The broker program " + program_ + " cannot run"));
  }

  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.startTimeoutMs);
  while (true) {
    if (countOf(readFrom(logFile, logStart), "Server is ready") > 0) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already reaped the child, so its number may be reused; clearing pid_ keeps
      // stop from signalling a stranger.
      pid_ = 0;
      throw BrokerError("The broker stopped as it started: " + logTail());
    }
    if (Clock::now() > deadline) {
      stop();
      throw BrokerError("The broker did not start in time: " + logTail());
    }
    std::this_thread::sleep_for(kPollStep);
  }
}

// Asks with SIGTERM and turns to SIGKILL after kStopGrace. It may be called again at no cost; the
// check on pid_ also matters because kill with 0 would signal the caller's own process group.
void PrivateBroker::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + kStopGrace;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    // An error other than EINTR means there is no child left to wait for, so it ends the loop as
    // well.
    if (done == pid_ || (done < 0 && errno != EINTR)) break;
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  pid_ = 0;
}

bool PrivateBroker::knows(std::string_view publicKey, std::size_t before) const {
  if (publicKey == options_.lobbyKey) return true;
  for (std::size_t i = 0; i < std::min(before, users_.size()); ++i) {
    if (users_[i].publicKey == publicKey) return true;
  }
  return false;
}

bool PrivateBroker::knowsGame(std::string_view game) const {
  return std::any_of(users_.begin(), users_.end(), [&](const BrokerUser& user) { return user.game == game; });
}

// Checks the whole batch before touching users_, so one refused entry means none is added.
void PrivateBroker::addUsers(const std::vector<BrokerUser>& users) {
  for (std::size_t i = 0; i < users.size(); ++i) {
    checkUser(users[i]);
    bool twice = knows(users[i].publicKey);
    // knows sees only the users already held and the lobby's key, so repeats within the batch are
    // looked for here.
    for (std::size_t j = 0; j < i; ++j) twice = twice || users[j].publicKey == users[i].publicKey;
    if (twice) throw BrokerError("A broker user's key is given twice.");
  }
  users_.insert(users_.end(), users.begin(), users.end());
  writeConfiguration();
  // Without a running server the new file is enough: start passes it to the next one.
  if (pid_ <= 0) return;
  const std::filesystem::path logFile = folder_ / kLogName;
  // Measured before the signal: a quick reload could otherwise log its line first, and the loop
  // would wait for it until the deadline.
  const std::uintmax_t logStart = sizeOf(logFile);
  kill(pid_, SIGHUP);
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.startTimeoutMs);
  while (countOf(readFrom(logFile, logStart), "Reloaded server configuration") == 0) {
    if (Clock::now() > deadline) throw BrokerError("The broker did not take its new users: " + logTail());
    std::this_thread::sleep_for(kPollStep);
  }
}

std::string PrivateBroker::logTail() const {
  // The log comes second, so its last line wins; the early output is used when the log is missing
  // or blank.
  std::string text = readFrom(folder_ / kOutputName, 0) + readFrom(folder_ / kLogName, 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::string last = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  if (last.empty()) return "it said nothing.";
  // The server's words go to a person: printable characters only.
  for (char& c : last) {
    // Bytes above 127 become '?' whether char is signed or not: they compare either below the
    // space or above '~'.
    if (c < ' ' || c > '~') c = '?';
  }
  return last;
}

}  // namespace quendarilo::net
