#include "hosts/terminal/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "machine/cp437.h"

namespace quendarilo::terminal {

std::unique_ptr<LogFile> LogFile::open(const std::string& path, std::string& whyNot) {
  // Non-blocking, so a pipe with no reader cannot hang the start; O_NOFOLLOW
  // refuses a symbolic link in the last place of the name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK,
                        S_IRUSR | S_IWUSR);
  if (fd < 0) {
    // A pipe or device without a reader answers ENXIO to a non-blocking open.
    whyNot = errno == ELOOP   ? "it is a symbolic link"
             : errno == ENXIO ? "it is not a regular file"
                              : std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    whyNot = "it is not a regular file";
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<LogFile>(new LogFile(fd));
}

LogFile::~LogFile() { ::close(fd_); }

void LogFile::line(std::string_view text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string written = logFileLine(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, text);
  std::size_t done = 0;
  while (done < written.size()) {
    const ssize_t wrote = ::write(fd_, written.data() + done, written.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

std::string logFileLine(int secondsOfDay, std::string_view text) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d ", secondsOfDay / 3600 % 24, secondsOfDay / 60 % 60,
                secondsOfDay % 60);
  return std::string(time) + machine::cp437ToUtf8(text) + '\n';
}

}  // namespace quendarilo::terminal
