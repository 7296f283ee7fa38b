#include "host/posix/sysop_log.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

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

}  // namespace

SysopLog::SysopLog(std::string logPath, bool boardRun) : logPath_(std::move(logPath)) {
  // Until the set-up is decided, the caller is stdin and stdout, and a board's run or a
  // socket on stdin (inetd) means a remote caller.
  route_ = routeMessages(probe(0, 1, boardRun || stdinIsSocket()));
}

SysopLog::~SysopLog() {
  releaseHeld();
  if (syslogOpen_) closelog();
}

void SysopLog::setChannel(int inFd, int outFd, bool callerIsRemote) {
  route_ = routeMessages(probe(inFd, outFd, callerIsRemote));
}

void SysopLog::setDropFile(const DropFile& drop) {
  record_.node = drop.node;
  record_.caller = drop.caller;
}

void SysopLog::report(std::string_view message) {
  if (message.starts_with(kMessagePrefix)) message.remove_prefix(kMessagePrefix.size());
  record_.problems.emplace_back(message);
  deliver(sysopMessage(message) + "\n");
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

void SysopLog::finish(RunEnd end, int jokeNumber, int jokeCount) {
  if (logPath_.empty()) return;
  record_.when = std::time(nullptr);
  record_.end = end;
  record_.jokeNumber = jokeNumber;
  record_.jokeCount = jokeCount;
  std::string error;
  if (!appendLogLine(logPath_, formatRunLine(record_), &error)) {
    // Said where the run's other messages went; the run itself has ended as it did.
    deliver(sysopMessage("cannot write the log " + logPath_ + ": " + error) + "\n");
    releaseHeld();
  }
}

int SysopLog::refuse(std::string_view message) {
  report(message);
  releaseHeld();
  finish(RunEnd::kRefused, 0, 0);
  return 2;
}

bool appendLogLine(const std::string& path, std::string_view line, std::string* error) {
  // O_APPEND puts each write at the end as one piece, so lines of many nodes ending at once
  // neither interleave nor overwrite each other; O_NONBLOCK keeps a FIFO from holding the
  // door at open.
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  ssize_t n = -1;
  do {
    n = write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  const int writeError = errno;
  close(fd);
  if (n != static_cast<ssize_t>(line.size())) {
    *error = n < 0 ? std::strerror(writeError) : "the line was cut short (disk full?)";
    return false;
  }
  return true;
}

}  // namespace gag
