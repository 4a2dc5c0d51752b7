/*
 * Keeps one saved game in a folder held by a lock, and writes it on a thread of its own so the
 * game does not wait for the disk. load reads and checks the file. save, which takes the lock
 * itself if open has not, and discard pass the wanted state to want, which starts a writer when
 * none runs. finish gives that writer a limited time to catch up. SaveFile and the thread share a
 * Writer, whose counters tell whether work is left.
 */
#include "hosts/terminal/save_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quendarilo::terminal {

namespace {

constexpr const char* kGameFile = "game";
constexpr const char* kLockFile = "lock";
constexpr const char* kTemporaryPattern = "game.XXXXXX";

std::string reason(int error) { return std::string("(") + std::strerror(error) + ")"; }

// Makes a folder and the ones above it that are missing, each 0700.
bool makeFolders(const std::string& path) {
  // The search starts at 1 so the leading slash is not taken for a folder with an empty name:
  // "/a/b" makes "/a", then "/a/b".
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST also comes back when a file or a link has that name, so open looks at the result again.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A rename or an unlink changes the folder, not the file, so the folder needs its own fsync to
// make it last. Failures are passed over, as the change itself has been made.
void flushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A new file in the folder, flushed to disk, renamed over the save, and the
// folder flushed: the save is the old one or the new one, whole.
std::optional<SaveProblem> writeAtomically(const std::string& folder, const std::string& path,
                                           std::string_view bytes) {
  // In the same folder as the save, because rename cannot cross file systems. mkostemp puts the
  // real name into this string, which rename and unlink then use.
  std::string temporary = folder + "/" + kTemporaryPattern;
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return SaveProblem{folder, "cannot take a new file " + reason(errno)};
  // The bytes must be on disk before the rename; otherwise a crash could leave the save's name on
  // an incomplete file.
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  // Kept now, since close may change errno. Below, a failed write reports this value and a failed
  // rename its own.
  const int error = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int failure = written ? errno : error;
    ::unlink(temporary.c_str());
    return SaveProblem{path, "cannot be written " + reason(failure)};
  }
  flushFolder(folder);
  return std::nullopt;
}

std::optional<SaveProblem> removeSave(const std::string& folder, const std::string& path) {
  // A save that is already missing counts as removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return SaveProblem{path, "cannot be removed " + reason(errno)};
  flushFolder(folder);
  return std::nullopt;
}

}  // namespace

struct SaveFile::Writer {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> wanted;  // the file's next state; nothing: no file
  // Requests made so far; `done` is the number of the last one dealt with. Equal counts mean the
  // writer has nothing to do.
  std::uint64_t asked = 0;
  std::uint64_t done = 0;
  bool stopping = false;
  SaveProblem problem;  // the writer's first failure
};

std::string saveFolderFromEnvironment() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative or empty value is passed over and HOME tried next. When neither serves, the result
  // is empty, and open reports that.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/quendarilo";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/quendarilo";
  return {};
}

SaveFile::SaveFile(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty()) path_ = folder_ + "/" + kGameFile;
}

SaveFile::~SaveFile() {
  // Before the close, because closing the descriptor gives up the lock on the folder.
  finish();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void SaveFile::fail(std::string path, std::string what) {
  // The first failure is kept, since later ones often only follow from it.
  if (problem_.none()) problem_ = {std::move(path), std::move(what)};
}

bool SaveFile::open() {
  if (lockFd_ >= 0) return true;
  // A failed attempt is not repeated: later calls return false at once and the first problem
  // stands.
  if (openTried_) return false;
  openTried_ = true;
  if (folder_.empty()) {
    fail({}, "nowhere to keep a saved game: neither XDG_STATE_HOME nor HOME is an absolute path");
    return false;
  }
  if (!makeFolders(folder_)) {
    fail(folder_, "cannot be made " + reason(errno));
    return false;
  }
  struct stat folderStat {};
  // lstat does not follow links, so a symbolic link in the folder's place is refused as well.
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
  // LOCK_NB makes a lock held elsewhere come back as EWOULDBLOCK instead of holding up the start.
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
  // The descriptor stays open for the life of this object, because the lock lasts only as long as
  // it does.
  lockFd_ = fd;
  return true;
}

SaveFile::Loaded SaveFile::load() {
  Loaded loaded;
  // With no folder, or with no file in it, the result is returned as it was constructed, without a
  // problem. The lock is not needed for reading.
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
  // Asked of the open descriptor rather than the path, so the file checked is the one read.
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
  // Lets discard remove this file. A refused file does not get this far, so load alone never puts
  // it up for removal.
  ownsFile_ = true;
  return loaded;
}

void SaveFile::save(std::string_view bytes) {
  // Set before the folder is tried, so the request is on record even when it cannot be met.
  askedToSave_ = true;
  if (lockFd_ < 0 && !open()) {
    // Told once at the end: why the folder could not be had.
    if (problem_.none()) fail(folder_, "could not be used");
    return;
  }
  ownsFile_ = true;
  // Copied, because the view's bytes may be gone by the time the writer gets to them.
  want(std::string(bytes));
}

void SaveFile::discard() {
  if (lockFd_ < 0 || !ownsFile_) return;
  // A second discard does nothing until another load or save succeeds in claiming the file.
  ownsFile_ = false;
  want(std::nullopt);
}

void SaveFile::want(std::optional<std::string> bytes) {
  // True on the first request and again after finish, which leaves no thread to join; each new
  // thread gets a fresh Writer.
  if (!thread_.joinable()) {
    // A writer that has finished keeps its first failure here.
    if (writer_ && problem_.none()) problem_ = writer_->problem;
    writer_ = std::make_shared<Writer>();
    // The writer is born with the signals blocked, so they reach the game's
    // own thread; faults of its own stay deliverable.
    sigset_t blocked;
    sigset_t before;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&blocked, fault);
    // A new thread inherits the mask of the one creating it, so the mask is set around the
    // creation; set inside the thread, it would leave a gap at the start.
    pthread_sigmask(SIG_SETMASK, &blocked, &before);
    // std::thread copies its arguments, so the writer has its own folder, path and share of the
    // Writer even after this object is gone.
    thread_ = std::thread(writeWhatIsWanted, writer_, folder_, path_);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  {
    const std::lock_guard lock(writer_->mutex);
    // Replaces a state the writer has not picked up yet; that one is never written.
    writer_->wanted = std::move(bytes);
    ++writer_->asked;
  }
  writer_->changed.notify_all();
}

void SaveFile::finish(std::chrono::milliseconds limit) {
  if (!writer_ || !thread_.joinable()) return;
  std::unique_lock lock(writer_->mutex);
  // Does not cut the work short: the writer returns only once done has reached asked.
  writer_->stopping = true;
  writer_->changed.notify_all();
  const bool written = writer_->changed.wait_for(lock, limit, [this] { return writer_->done == writer_->asked; });
  // The writer needs the mutex to wake and return, so joining while holding it would never end.
  lock.unlock();
  if (written) {
    thread_.join();
  } else {
    // A disk that hangs does not hold the program's end; the writer keeps
    // its own share of what it needs.
    thread_.detach();
    fail(path_, "could not be written in time");
  }
}

const SaveProblem& SaveFile::problem() const {
  if (!problem_.none() || !writer_) return problem_;
  return writer_->problem;
}

void SaveFile::writeWhatIsWanted(const std::shared_ptr<Writer>& writer, const std::string& folder,
                                 const std::string& path) {
  std::unique_lock lock(writer->mutex);
  for (;;) {
    writer->changed.wait(lock, [&] { return writer->stopping || writer->asked != writer->done; });
    if (writer->asked == writer->done) return;
    // Only the newest state is written; those asked before it are past.
    const std::uint64_t asked = writer->asked;
    // Copied so that the slow disk work runs without the mutex, and want can leave a newer state
    // meanwhile.
    const std::optional<std::string> wanted = writer->wanted;
    lock.unlock();
    const std::optional<SaveProblem> problem =
        wanted ? writeAtomically(folder, path, *wanted) : removeSave(folder, path);
    lock.lock();
    if (problem && writer->problem.none()) writer->problem = *problem;
    // The number taken before the write, not the current one. If asked was 3 and became 4 during
    // the write, done is now 3, so the loop goes round again for the fourth.
    writer->done = asked;
    writer->changed.notify_all();
  }
}

}  // namespace quendarilo::terminal
