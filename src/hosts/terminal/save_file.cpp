#include "hosts/terminal/save_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quendarilo::terminal {

namespace {

constexpr const char* kGameFile = "game";
constexpr const char* kLockFile = "lock";
constexpr const char* kTemporaryPattern = "game.XXXXXX";

std::string reason(int error) { return std::string("(") + std::strerror(error) + ")"; }

// Makes a folder and the ones above it that are missing, each 0700.
bool makeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string saveFolderFromEnvironment() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/quendarilo";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/quendarilo";
  return {};
}

SaveFile::SaveFile(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty()) path_ = folder_ + "/" + kGameFile;
}

SaveFile::~SaveFile() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

void SaveFile::fail(std::string path, std::string what) {
  if (problem_.none()) problem_ = {std::move(path), std::move(what)};
}

bool SaveFile::open() {
  if (lockFd_ >= 0) return true;
  if (folder_.empty()) {
    fail({}, "nowhere to keep a saved game: neither XDG_STATE_HOME nor HOME is an absolute path");
    return false;
  }
  if (!makeFolders(folder_)) {
    fail(folder_, "cannot be made " + reason(errno));
    return false;
  }
  struct stat folderStat {};
  if (::lstat(folder_.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
    fail(folder_, "is not a folder");
    return false;
  }
  const std::string lockPath = folder_ + "/" + kLockFile;
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    fail(lockPath, "cannot be opened " + reason(errno));
    return false;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      lockedElsewhere_ = true;
      fail(folder_, "is in use by another quendarilo");
    } else {
      fail(lockPath, "cannot be locked " + reason(error));
    }
    return false;
  }
  lockFd_ = fd;
  return true;
}

SaveFile::Loaded SaveFile::load() {
  Loaded loaded;
  if (path_.empty()) return loaded;
  const auto refuse = [&loaded, this](std::string what) {
    loaded.found = Found::Refused;
    loaded.problem = {path_, std::move(what)};
    return loaded;
  };
  // Without blocking, so a pipe put in its place cannot hold the game.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return loaded;
    if (errno == ELOOP) return refuse("is a symbolic link, and a saved game is never read through one");
    return refuse("cannot be read " + reason(errno));
  }
  struct stat fileStat {};
  if (::fstat(fd, &fileStat) != 0 || !S_ISREG(fileStat.st_mode)) {
    ::close(fd);
    return refuse("is not a plain file");
  }
  if (static_cast<std::size_t>(fileStat.st_size) > machine::kMaxSaveBytes) {
    ::close(fd);
    return refuse("is too large to be a saved game (" + std::to_string(fileStat.st_size) + " bytes)");
  }
  // One byte over the limit tells a file that grew while it was read.
  std::string bytes(machine::kMaxSaveBytes + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) {
      const int error = errno;
      ::close(fd);
      return refuse("cannot be read " + reason(error));
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  ::close(fd);
  if (got > machine::kMaxSaveBytes) return refuse("is too large to be a saved game");
  bytes.resize(got);
  loaded.found = Found::Game;
  loaded.bytes = std::move(bytes);
  holdsGame_ = true;
  return loaded;
}

void SaveFile::save(std::string_view bytes) {
  askedToSave_ = true;
  if (lockFd_ < 0) {
    // Told once at the end: why the folder could not be had.
    if (problem_.none()) fail(folder_, "could not be used");
    return;
  }
  if (writeAtomically(bytes)) holdsGame_ = true;
}

bool SaveFile::writeAtomically(std::string_view bytes) {
  std::string temporary = folder_ + "/" + kTemporaryPattern;
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    fail(folder_, "cannot take a new file " + reason(errno));
    return false;
  }
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path_.c_str()) != 0) {
    fail(path_, "cannot be written " + reason(written ? errno : error));
    ::unlink(temporary.c_str());
    return false;
  }
  flushFolder();
  return true;
}

void SaveFile::discard() {
  if (lockFd_ < 0 || !holdsGame_) return;
  holdsGame_ = false;
  if (::unlink(path_.c_str()) == 0) flushFolder();
}

void SaveFile::flushFolder() {
  const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace quendarilo::terminal
