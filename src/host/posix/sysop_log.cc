#include "host/posix/sysop_log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/posix/owned_file.h"
#include "host/posix/stop_signals.h"

#include "launch/sysop_message.h"

namespace gag {
namespace {

bool sameChannel(const struct stat& a, const struct stat& b) {
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  // A pty slave opened twice is two open files but one terminal.
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

MessageSurroundings probe(int inFd, int outFd, bool callerIsRemote) {
  MessageSurroundings around;
  around.callerIsRemote = callerIsRemote;
  struct stat err {};
  around.stderrOpen = fstat(2, &err) == 0;
  if (!around.stderrOpen) return around;
  around.stderrIsTerminal = isatty(2) == 1;
  for (int fd : {inFd, outFd}) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && sameChannel(err, st)) around.stderrIsCallerChannel = true;
  }
  return around;
}

bool stdinIsSocket() {
  struct stat st {};
  return fstat(0, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Whole lines in one write each, so that a board's log shows them unbroken.
void writeStderr(const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(2, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A line cut short must not stay for the next run's line to be glued to. Cut back to where it
// began when it is still the file's end; when another node has appended since, it is blanked
// in place instead (spaces and a line end), which readers take for an empty line.
void takeBack(const std::string& path, int fd, off_t written) {
  struct stat info {};
  const off_t end = lseek(fd, 0, SEEK_CUR);
  if (end < written || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  const off_t start = end - written;
  if (info.st_size == end && ftruncate(fd, start) == 0) return;
  // pwrite on a descriptor opened for appending appends on Linux: the file is opened again,
  // and written only if it is still the same file.
  const int again = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat same {};
  if (again < 0) return;
  if (fstat(again, &same) == 0 && same.st_dev == info.st_dev && same.st_ino == info.st_ino) {
    std::string blank(static_cast<std::size_t>(written), ' ');
    blank.back() = '\n';
    [[maybe_unused]] const ssize_t n = pwrite(again, blank.data(), blank.size(), start);
  }
  close(again);
}

}  // namespace

SysopLog::SysopLog(bool boardRun) {
  // Until the set-up is decided, the caller is stdin and stdout, and a board's run or a
  // socket on stdin (inetd) means a remote caller.
  stdio_ = probe(0, 1, boardRun || stdinIsSocket());
  route_ = routeMessages(stdio_);
}

SysopLog::~SysopLog() {
  releaseHeld();
  if (syslogOpen_) closelog();
}

void SysopLog::setChannel(const DoorSetup& setup) {
  // Most runs keep stdin and stdout, whose descriptors the start probed already.
  MessageSurroundings around = setup.inFd == 0 && setup.outFd == 1
                                   ? stdio_
                                   : probe(setup.inFd, setup.outFd, false);
  around.callerIsRemote = setup.board || setup.socket;
  route_ = routeMessages(around);
}

bool SysopLog::appendLine(const std::string& path, std::string_view line, EndBudget& budget,
                          std::string* error) {
  return appendLogLine(path, line, budget, error);
}

void SysopLog::deliver(const std::string& line) {
  switch (route_) {
    case MessageRoute::kNow:
      writeStderr(line);
      break;
    case MessageRoute::kAfterRestore:
      held_.push_back(line);
      break;
    case MessageRoute::kSyslog: {
      if (!syslogOpen_) {
        openlog("gagspinner", LOG_PID | LOG_NDELAY, LOG_USER);
        syslogOpen_ = true;
      }
      std::string_view text(line);
      if (text.starts_with(kMessagePrefix)) text.remove_prefix(kMessagePrefix.size());
      if (text.ends_with('\n')) text.remove_suffix(1);
      syslog(LOG_WARNING, "%.*s", static_cast<int>(text.size()), text.data());
      break;
    }
  }
}

void SysopLog::releaseHeld() {
  for (const std::string& line : held_) writeStderr(line);
  held_.clear();
}

std::string cannotWriteAdvice(const std::string& path, uid_t user) {
  std::string name = "#" + std::to_string(user);
  if (const passwd* entry = getpwuid(user); entry != nullptr && entry->pw_name != nullptr) {
    name = entry->pw_name;
  }
  // A folder of the log's own: never hand a shared one such as /var/log to the door's user.
  const std::filesystem::path file(path);
  std::filesystem::path folder = file.parent_path();
  if (folder.filename() != "gagspinner") folder /= "gagspinner";
  const std::string inFolder = (folder / file.filename()).string();
  return "the door runs as user " + name + ", who may not write it: make the file that user's " +
         "(sudo install -o " + name + " -g adm -m 640 /dev/null " + path + "), or give the log " +
         "a folder of its own (sudo install -d -o " + name + " " + folder.string() +
         ", then --log " + inFolder + ")";
}

bool appendLogLine(const std::string& path, std::string_view line, EndBudget& budget,
                   std::string* error) {
  // O_APPEND puts each write at the end as one piece, so lines of many nodes ending at once
  // neither interleave nor overwrite each other; O_NONBLOCK keeps a FIFO from holding the
  // door at open, and a FIFO whose reader has fallen behind is waited for in a poll that the
  // budget and the stop signals end.
  // A link at the path is not followed, and nothing but a file of its own or a FIFO is
  // written: in a folder others may write, either may have been put there for the door.
  // 0640: the lines hold callers' names and addresses, for the door's user and its group
  // (adm, in the package's log folder) alone.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | kOwnedFileFlags, 0640);
  if (fd >= 0) {
    if (std::string why = refusedForWriting(fd, true); !why.empty()) {
      close(fd);
      *error = why;
      return false;
    }
  }
  if (fd < 0) {
    const int openError = errno;
    *error = openFailure(openError);
    if (openError == EACCES || openError == EPERM || openError == EROFS) {
      // Under inetd or systemd the door is often a user of its own that may write nowhere.
      *error += "; " + cannotWriteAdvice(path, geteuid());
    }
    return false;
  }
  ssize_t n = -1;
  for (;;) {
    n = write(fd, line.data(), line.size());
    if (n >= 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    const int64_t left = budget.leftMs();
    if (left == 0) {
      close(fd);
      *error = "its reader stopped reading";
      return false;
    }
    pollfd room{fd, POLLOUT, 0};
    pollWithStopSignals(&room, 1, static_cast<int>(std::min<int64_t>(left, 60000)));
  }
  const int writeError = errno;
  if (n > 0 && n < static_cast<ssize_t>(line.size())) {
    takeBack(path, fd, static_cast<off_t>(n));
    close(fd);
    *error = "the line was cut short (disk full or file size limit) and taken back out";
    return false;
  }
  close(fd);
  if (n < 0) {
    *error = std::strerror(writeError);
    return false;
  }
  return true;
}

}  // namespace gag
