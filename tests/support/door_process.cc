#include "door_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

#include "door_spawn.h"

namespace gag::test {
namespace {

// Takes what is readable now from `fd` onto `into`; false at end of file or on error.
bool drain(int fd, std::string& into) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// qemu-user reports a program a signal ended ("qemu: uncaught target signal 11 (Segmentation
// fault) - core dumped") on the same standard error; the program itself never wrote that line.
void dropEmulatorReport(std::string& text) {
  const size_t at = text.rfind("qemu: uncaught target signal ");
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return;
  const size_t end = text.find('\n', at);
  text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

}  // namespace

std::unique_ptr<DoorProcess> DoorProcess::start(DoorSpawn spawn, UniqueFd caller) {
  std::unique_ptr<DoorProcess> door(new DoorProcess());
  UniqueFd devNull, outWrite, errWrite;
  if (!spawn.fds.contains(0)) {
    devNull = UniqueFd(checked(open("/dev/null", O_RDWR | O_CLOEXEC), "open /dev/null"));
    spawn.fds[0] = devNull.get();
  }
  auto capture = [&](int target, UniqueFd& readEnd, UniqueFd& writeEnd) {
    if (spawn.fds.contains(target)) return;
    int ends[2];
    checked(pipe2(ends, O_CLOEXEC), "pipe2");
    readEnd = UniqueFd(ends[0]);
    writeEnd = UniqueFd(ends[1]);
    setNonBlocking(ends[0]);
    spawn.fds[target] = ends[1];
  };
  capture(1, door->stdoutPipe_, outWrite);
  capture(2, door->stderrPipe_, errWrite);

  // The emulator, if any, is chosen by where the program was built, before it is copied.
  std::vector<std::string> argStrings = commandFor(spawn.program);
  if (spawn.runAsUser >= 0) {
    door->staged_ = stageForUser(spawn);
    argStrings.back() = spawn.program;
  }
  argStrings.insert(argStrings.end(), spawn.args.begin(), spawn.args.end());
  std::vector<std::string> envStrings = environmentFor(spawn.env);
  std::vector<char*> argv, envp;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  for (std::size_t sent = 0; sent < spawn.typeAhead.size();) {
    const ssize_t n = ::write(caller.get(), spawn.typeAhead.data() + sent,
                              spawn.typeAhead.size() - sent);
    if (n < 0 && errno != EINTR) failWithErrno("writing the type-ahead");
    if (n > 0) sent += static_cast<std::size_t>(n);
  }

  int errorPipe[2];
  for (int attempt = 1;; ++attempt) {
    checked(pipe2(errorPipe, O_CLOEXEC), "pipe2");
    door->startedAt_ = Clock::now();
    const pid_t pid = forkOne();
    if (pid < 0) failWithErrno("fork");
    if (pid == 0) execChild(spawn, argv, envp, errorPipe[1]);
    ::close(errorPipe[1]);
    if (!doorEmulated() || attempt == 3 || execReported(errorPipe[0])) {
      door->pid_ = pid;
      break;
    }
    // qemu-user now and then leaves a child forked from a test with several threads hung
    // before its exec; that child never started the program, so it is dropped and forked anew.
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(errorPipe[0]);
  }
  int childErrno = 0;
  ssize_t got;
  do {
    got = ::read(errorPipe[0], &childErrno, sizeof childErrno);
  } while (got < 0 && errno == EINTR);
  ::close(errorPipe[0]);
  if (got > 0) {
    door->reap(true);
    errno = childErrno;
    failWithErrno("starting " + spawn.program);
  }
  door->connectCaller(std::move(caller));
  return door;
}

DoorProcess::~DoorProcess() {
  if (!exit_ && pid_ > 0) {
    ::kill(-pid_, SIGKILL);  // the child leads its own process group
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (!staged_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(staged_, ignored);
  }
}

bool DoorProcess::pump(Ms timeout) {
  pollfd fds[3];
  std::string* into[3];
  nfds_t count = 0;
  for (auto [fd, text] :
       {std::pair{callerStalled_ ? -1 : caller_.get(), &output_},
        std::pair{stdoutPipe_.get(), &stdout_}, std::pair{stderrPipe_.get(), &stderr_}}) {
    if (fd < 0) continue;
    fds[count] = {fd, POLLIN, 0};
    into[count++] = text;
  }
  if (count == 0) {
    std::this_thread::sleep_for(timeout);
    return false;
  }
  const int ready = poll(fds, count, static_cast<int>(timeout.count()));
  if (ready <= 0) return false;
  bool any = false;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    const size_t before = into[i]->size();
    const bool open = drain(fds[i].fd, *into[i]);
    any = any || into[i]->size() > before;
    // A closed end (or a pty whose slave side is gone) is polled no more.
    if (!open) {
      if (fds[i].fd == caller_.get()) caller_.reset();
      if (fds[i].fd == stdoutPipe_.get()) stdoutPipe_.reset();
      if (fds[i].fd == stderrPipe_.get()) stderrPipe_.reset();
    }
  }
  return any;
}

bool DoorProcess::readUntil(std::string_view text, Ms timeout, int times) {
  const auto until = Clock::now() + timeout;
  // Counted as countOf would, but each byte looked at about once, so that a run sending
  // megabytes does not make the wait quadratic: a match before `from` was counted already.
  int seen = 0;
  size_t from = 0;
  for (;;) {
    for (size_t at = output_.find(text, from); at != std::string::npos && !text.empty();
         at = output_.find(text, from)) {
      ++seen;
      from = at + text.size();
    }
    if (seen >= times || text.empty()) return true;
    if (output_.size() >= text.size()) from = std::max(from, output_.size() - text.size() + 1);
    if (Clock::now() >= until) return false;
    pump(std::min(left(until), Ms{50}));
  }
}

void DoorProcess::readFor(Ms duration) {
  const auto until = Clock::now() + duration;
  while (Clock::now() < until) pump(left(until));
}

bool DoorProcess::send(std::string_view bytes) {
  const auto until = Clock::now() + kHangGuard;
  while (!bytes.empty() && caller_.get() >= 0) {
    const ssize_t n = callerIsSocket_
                          ? ::send(caller_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL)
                          : ::write(caller_.get(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && Clock::now() < until) {
      pump(Ms{10});  // the door may be waiting for us to read before it reads
    } else {
      return false;
    }
  }
  return bytes.empty();
}

void DoorProcess::closeCaller() { caller_.reset(); }

bool DoorProcess::reap(bool block) {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return false;
  DoorExit end;
  end.at = Clock::now();
  if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  exit_ = end;
  return true;
}

std::optional<DoorExit> DoorProcess::waitExit(Ms timeout) {
  const auto until = Clock::now() + timeout;
  while (!exit_) {
    if (reap(false)) break;
    if (Clock::now() >= until) return std::nullopt;
    pump(std::min(left(until), Ms{5}));
  }
  // What the program wrote just before it ended may still be on its way
  // through the pty or the socket.
  while (pump(Ms{50})) {
  }
  if (doorEmulated()) {
    dropEmulatorReport(stderr_);
    dropEmulatorReport(output_);
  }
  return exit_;
}

void DoorProcess::kill(int signal) const {
  if (!exit_) ::kill(pid_, signal);
}

long DoorProcess::peakRssKb() const {
  if (exit_) return -1;
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

std::vector<pid_t> DoorProcess::leftBehind() const {
  std::vector<pid_t> found;
  // The child called setsid, so its pid names its process group and its session; a process
  // that left the group with setpgid is still in the session.
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  bool reused = false;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string text;
    std::getline(stat, text);
    // pid (comm) state ppid pgrp session ...; comm may hold spaces and parentheses.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0, group = 0, session = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d %d %d", &state, &parent, &group, &session) !=
        4) {
      continue;
    }
    if (group == pid_ || session == pid_) found.push_back(pid);
    // Reaped, yet a process by that id: the id went to a stranger (another test's child,
    // which leads a session of its own), and nothing found can be told from its processes.
    if (exit_ && pid == pid_) reused = true;
  }
  closedir(proc);
  if (reused) found.clear();
  return found;
}

SignalledExit signalAndWait(DoorProcess& door, int signal) {
  const auto signalled = Clock::now();
  door.kill(signal);
  SignalledExit result;
  result.end = door.waitExit();
  if (result.end) result.took = std::chrono::duration_cast<Ms>(result.end->at - signalled);
  return result;
}

}  // namespace gag::test
