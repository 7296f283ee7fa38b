#include "door_spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <system_error>

namespace gag::test {
namespace {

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

// The spawn's name servers, as its file says, seen by it alone.
bool useResolvConf(const DoorSpawn& spawn) {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(spawn.resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

// The spawn's user and group, and no other groups.
bool becomeUser(const DoorSpawn& spawn) {
  const auto gid = static_cast<gid_t>(spawn.runAsGroup >= 0 ? spawn.runAsGroup : spawn.runAsUser);
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 &&
         setuid(static_cast<uid_t>(spawn.runAsUser)) == 0;
}

std::mutex forkLock;

}  // namespace

void setNonBlocking(int fd) {
  checked(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), "fcntl O_NONBLOCK");
}

std::vector<std::string> environmentFor(const std::vector<std::string>& extra) {
  // A terminal of no name the door knows: its cursor stays as it is unless a test names one.
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "TERM=dumb", "LC_ALL=C"};
  for (const std::string& entry : extra) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(entry);
  }
  return env;
}

pid_t forkOne() {
  const std::scoped_lock oneForkAtATime(forkLock);
  return fork();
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
  for (const int s : spawn.ignored) signal(s, SIG_IGN);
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
  for (const int fd : spawn.closed) close(fd);
  if (spawn.controllingTerminal && ioctl(0, TIOCSCTTY, 0) != 0) die();
  for (const auto& [resource, value] : spawn.limits) {
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    if (setrlimit(resource, &limit) != 0) die();
  }
  if (spawn.withoutProc && !hideProc()) die();
  if (!spawn.resolvConf.empty() && !useResolvConf(spawn)) die();
  if (spawn.runAsUser >= 0 && !becomeUser(spawn)) die();
  if (!spawn.workDir.empty() && chdir(spawn.workDir.c_str()) != 0) die();
  execve(argv[0], argv.data(), envp.data());
  childFailed(errorPipe);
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

std::string cannotSpawn(const DoorSpawn& asked) {
  if ((asked.withoutProc || asked.runAsUser >= 0 || !asked.resolvConf.empty()) &&
      geteuid() != 0) {
    return "needs root";
  }
  // Another user runs copies, as DoorProcess::start makes them.
  DoorSpawn spawn = asked;
  std::filesystem::path staged;
  if (spawn.runAsUser >= 0) staged = stageForUser(spawn);
  // Tried in a child of its own, which then ends: the test's own process stays as it is.
  int status = 0;
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    if (spawn.withoutProc && !hideProc()) _exit(1);
    if (!spawn.resolvConf.empty() && !useResolvConf(spawn)) _exit(1);
    if (spawn.runAsUser >= 0 && !becomeUser(spawn)) _exit(2);
    if (access(spawn.program.c_str(), X_OK) != 0) _exit(3);
    if (!spawn.workDir.empty() && access(spawn.workDir.c_str(), R_OK | X_OK) != 0) _exit(4);
    _exit(0);
  }
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!staged.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(staged, ignored);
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

std::filesystem::path stageForUser(DoorSpawn& spawn) {
  namespace fs = std::filesystem;
  constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec;
  constexpr fs::perms kReadable =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  // /tmp itself, not TMPDIR: the test's own temporary folder may be the closed one.
  std::string pattern = "/tmp/gag-as-user-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) failWithErrno("mkdtemp");
  const fs::path dir = pattern;
  fs::permissions(dir, kOpen);
  const fs::path program = dir / fs::path(spawn.program).filename();
  fs::copy_file(spawn.program, program);
  fs::permissions(program, kOpen);
  spawn.program = program.string();
  if (!spawn.workDir.empty()) {
    const fs::path work = dir / "work";
    fs::create_directory(work);
    fs::permissions(work, kOpen);
    for (const fs::directory_entry& entry : fs::directory_iterator(spawn.workDir)) {
      if (!entry.is_regular_file()) continue;
      const fs::path copy = work / entry.path().filename();
      fs::copy_file(entry.path(), copy);
      fs::permissions(copy, kReadable);
    }
    spawn.workDir = work;
  }
  return dir;
}

}  // namespace gag::test
