#include "door_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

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

void setNonBlocking(int fd) {
  checked(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), "fcntl O_NONBLOCK");
}

bool isSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::vector<std::string> environmentFor(const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=ansi", "LC_ALL=C"};
  for (const std::string& entry : extra) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

// Tells the parent why the child could not start, and ends the child.
[[noreturn]] void childFailed(int errorPipe) {
  const int error = errno;
  [[maybe_unused]] ssize_t ignored = ::write(errorPipe, &error, sizeof error);
  _exit(127);
}

// An empty tmpfs over /proc, seen only by this process and what it starts.
bool hideProc() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k") == 0;
}

// The spawn's user and group, and no other groups.
bool becomeUser(const DoorSpawn& spawn) {
  const auto gid = static_cast<gid_t>(spawn.runAsGroup >= 0 ? spawn.runAsGroup : spawn.runAsUser);
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 &&
         setuid(static_cast<uid_t>(spawn.runAsUser)) == 0;
}

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void execChild(const DoorSpawn& spawn, const std::vector<char*>& argv,
                            const std::vector<char*>& envp, int errorPipe) {
  auto die = [&errorPipe]() { childFailed(errorPipe); };
  setsid();  // its own process group, so one kill reaches whatever it starts
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  // Park every source above the targets first, so that no dup2 overwrites a
  // source still to be placed, the error pipe included.
  errorPipe = fcntl(errorPipe, F_DUPFD_CLOEXEC, 200);
  if (errorPipe < 0) _exit(127);
  int parked[64][2];
  int count = 0;
  for (const auto& [target, source] : spawn.fds) {
    if (count == 64) die();
    parked[count][0] = target;
    parked[count][1] = fcntl(source, F_DUPFD_CLOEXEC, 210);
    if (parked[count++][1] < 0) die();
  }
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 4096; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  for (int i = 0; i < count; ++i) {
    if (dup2(parked[i][1], parked[i][0]) < 0) die();
  }
  if (spawn.controllingTerminal && ioctl(0, TIOCSCTTY, 0) != 0) die();
  for (const auto& [resource, value] : spawn.limits) {
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    if (setrlimit(resource, &limit) != 0) die();
  }
  if (spawn.withoutProc && !hideProc()) die();
  if (spawn.runAsUser >= 0 && !becomeUser(spawn)) die();
  if (!spawn.workDir.empty() && chdir(spawn.workDir.c_str()) != 0) die();
  execve(argv[0], argv.data(), envp.data());
  childFailed(errorPipe);
}

std::mutex forkLock;

// qemu-user reports a program a signal ended ("qemu: uncaught target signal 11 (Segmentation
// fault) - core dumped") on the same standard error; the program itself never wrote that line.
void dropEmulatorReport(std::string& text) {
  const size_t at = text.rfind("qemu: uncaught target signal ");
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return;
  const size_t end = text.find('\n', at);
  text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// Whether the child behind `errorPipe` exec'd or failed (the pipe closed or spoke) in time.
bool execReported(int errorPipe) {
  pollfd p{errorPipe, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, 10000);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

}  // namespace

std::vector<std::string> commandFor(const std::string& program) {
  std::vector<std::string> words;
  if (program.starts_with(GAG_BUILD_DIR)) {
    std::istringstream emulator(GAG_DOOR_EMULATOR);
    for (std::string word; emulator >> word;) words.push_back(word);
  }
  words.push_back(program);
  return words;
}

std::vector<std::string> doorCommand() { return commandFor(GAG_BINARY); }

std::string doorCommandLine() {
  std::string line;
  for (const std::string& word : doorCommand()) line += (line.empty() ? "" : " ") + word;
  return line;
}

bool doorEmulated() { return std::string_view(GAG_DOOR_EMULATOR) != ""; }

std::string cannotSpawn(const DoorSpawn& spawn) {
  if ((spawn.withoutProc || spawn.runAsUser >= 0) && geteuid() != 0) return "needs root";
  // Tried in a child of its own, which then ends: the test's own process stays as it is.
  int status = 0;
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    if (spawn.withoutProc && !hideProc()) _exit(1);
    if (spawn.runAsUser >= 0 && !becomeUser(spawn)) _exit(2);
    if (access(spawn.program.c_str(), X_OK) != 0) _exit(3);
    if (!spawn.workDir.empty() && access(spawn.workDir.c_str(), R_OK | X_OK) != 0) _exit(4);
    _exit(0);
  }
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
    case 0:
      return "";
    case 1:
      return "no mount namespace to hide /proc in";
    case 2:
      return "cannot change to the other user";
    case 3:
      return spawn.program + " cannot be run by that user (a directory on its path is closed)";
    case 4:
      return "the working directory cannot be reached by that user";
    default:
      return "the check failed";
  }
}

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

  std::vector<std::string> argStrings = commandFor(spawn.program);
  argStrings.insert(argStrings.end(), spawn.args.begin(), spawn.args.end());
  std::vector<std::string> envStrings = environmentFor(spawn.env);
  std::vector<char*> argv, envp;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  int errorPipe[2];
  for (int attempt = 1;; ++attempt) {
    checked(pipe2(errorPipe, O_CLOEXEC), "pipe2");
    door->startedAt_ = Clock::now();
    pid_t pid;
    {
      const std::scoped_lock oneForkAtATime(forkLock);
      pid = fork();
    }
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

void DoorProcess::connectCaller(UniqueFd caller) {
  if (caller.get() >= 0) {
    setNonBlocking(caller.get());
    callerIsSocket_ = isSocket(caller.get());
  }
  caller_ = std::move(caller);
}

std::unique_ptr<DoorProcess> DoorProcess::onPty(DoorSpawn spawn, const termios* settings) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(spawn.ptyRows);
  size.ws_col = 80;
  checked(openpty(&master, &slave, nullptr, settings, &size), "openpty");
  UniqueFd masterFd(master), slaveFd(slave);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  spawn.fds[0] = slave;
  spawn.fds.try_emplace(1, slave);
  if (!spawn.stderrApart) spawn.fds[2] = slave;
  spawn.controllingTerminal = true;
  termios initial{};
  checked(tcgetattr(slave, &initial), "tcgetattr");
  auto door = start(std::move(spawn), std::move(masterFd));
  door->slave_ = std::move(slaveFd);
  door->initialSettings_ = initial;
  return door;
}

std::unique_ptr<DoorProcess> DoorProcess::onSocketPair(DoorSpawn spawn) {
  int ends[2];
  checked(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), "socketpair");
  UniqueFd mine(ends[0]), theirs(ends[1]);
  spawn.fds[0] = spawn.fds[1] = theirs.get();
  return start(std::move(spawn), std::move(mine));
}

std::unique_ptr<DoorProcess> DoorProcess::withInheritedSocket(DoorSpawn spawn, int childFd) {
  int ends[2];
  checked(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), "socketpair");
  UniqueFd mine(ends[0]), theirs(ends[1]);
  spawn.fds[childFd] = theirs.get();
  return start(std::move(spawn), std::move(mine));
}

DoorProcess::~DoorProcess() {
  if (!exit_ && pid_ > 0) {
    ::kill(-pid_, SIGKILL);  // the child leads its own process group
    ::kill(pid_, SIGKILL);
    reap(true);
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

termios DoorProcess::terminalSettings() const {
  termios settings{};
  if (tcgetattr(slave_.get(), &settings) != 0) failWithErrno("tcgetattr");
  return settings;
}

}  // namespace gag::test
