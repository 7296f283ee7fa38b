// End-to-end harness: runs the real gagspinner binary (or any program) on a
// pty, a socketpair or inherited descriptors, and plays the caller's side with
// deadlines on every wait, so a broken door fails a test instead of hanging it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace gag::test {

/// The command that runs `program`: behind the emulator (GAG_DOOR_EMULATOR) when a cross build
/// made it (it lies in GAG_BUILD_DIR), else `program` alone.
std::vector<std::string> commandFor(const std::string& program);

/// commandFor(GAG_BINARY): the command that runs the door.
std::vector<std::string> doorCommand();

/// doorCommand() as one line for a shell.
std::string doorCommandLine();

/// Whether the door runs under an emulator, where it is many times slower than native.
bool doorEmulated();

/// How the program is started. Descriptors 0-2 not named in `fds` get /dev/null for 0 and a
/// captured pipe for 1 and 2.
struct DoorSpawn {
  std::string program = GAG_BINARY;  ///< Run as commandFor(program).
  std::vector<std::string> args;     ///< Arguments after the program name.
  std::vector<std::string> env;      ///< "NAME=value", over a small fixed base environment.
  std::filesystem::path workDir;     ///< Empty: the test's own working directory.
  std::map<int, int> fds;            ///< Child descriptor -> test's descriptor put there.
  std::vector<int> closed;           ///< Child descriptors (0-2 too) closed before the exec.
  bool controllingTerminal = false;  ///< Make the child's descriptor 0 its controlling tty.
  bool stderrApart = false;          ///< onPty: stderr goes to a captured pipe, not the pty.
  /// Signals the child starts with set to be ignored, as a board may leave them.
  std::vector<int> ignored;
  /// Resource limits set in the child before exec: {RLIMIT_..., soft and hard limit}.
  std::vector<std::pair<int, long>> limits;
  /// Run in a mount namespace of its own with an empty tmpfs over /proc (root only).
  bool withoutProc = false;
  /// Run in a mount namespace of its own with this file over /etc/resolv.conf (root only).
  std::filesystem::path resolvConf;
  /// Run as this user and group, with no other groups (root only); -1: as the test. Such a run
  /// runs a copy of `program` in a folder under /tmp, in a copy of `workDir`'s files, so that a
  /// clone in a folder closed to that user still runs it.
  int runAsUser = -1;
  int runAsGroup = -1;
  int ptyRows = 25;  ///< onPty: the pty's height (it is 80 columns wide).
  /// Written to the caller's side before the program starts: what a board leaves waiting.
  std::string typeAhead;
};

/// Why a child cannot be started as `spawn` asks here (not root, no namespaces, a binary the
/// user cannot reach), or empty when it can; for GTEST_SKIP.
std::string cannotSpawn(const DoorSpawn& spawn);

/// How the program ended.
struct DoorExit {
  int code = -1;         ///< Exit status, or -1 when a signal ended it.
  int signal = 0;        ///< The signal that ended it, or 0.
  Clock::time_point at;  ///< When the harness saw it end (within a few ms).
};

/// One running program and the test's side of its channel.
class DoorProcess {
 public:
  /// Starts `spawn` with `caller` as the test's side (may be empty); throws on failure.
  static std::unique_ptr<DoorProcess> start(DoorSpawn spawn, UniqueFd caller);
  /// On a new pty of 80 columns and `spawn.ptyRows` rows: the slave is the child's stdin, stdout
  /// (unless `spawn.fds` names one), stderr (unless `spawn.stderrApart`) and controlling
  /// terminal, in `settings` if given; the test keeps the master and a copy of the slave.
  static std::unique_ptr<DoorProcess> onPty(DoorSpawn spawn, const termios* settings = nullptr);
  /// On a socketpair as stdin and stdout; stderr is captured.
  static std::unique_ptr<DoorProcess> onSocketPair(DoorSpawn spawn);
  /// With one end of a socketpair at `childFd`; stdin /dev/null, stdout and stderr captured.
  static std::unique_ptr<DoorProcess> withInheritedSocket(DoorSpawn spawn, int childFd);

  /// Takes `caller` as the test's side of a program started without one (a board that listens
  /// before the test connects).
  void connectCaller(UniqueFd caller);

  ~DoorProcess();  ///< Kills the process group with SIGKILL if it still runs, and reaps it.
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  /// Reads the caller side until `text` occurs `times` times in output() or `timeout` passes.
  bool readUntil(std::string_view text, Ms timeout = kHangGuard, int times = 1);
  /// Reads the caller side for `duration`.
  void readFor(Ms duration);
  /// Writes all of `bytes` to the caller side; false when the other end is gone.
  bool send(std::string_view bytes);
  /// Closes the test's side of the channel: on a pty, the master (the test's slave copy stays).
  void closeCaller();
  /// Stops reading the caller's side, so what the program writes there fills it and waits;
  /// stdout and stderr are still taken.
  void stallCaller() { callerStalled_ = true; }
  /// Waits up to `timeout` for the program to end, reading all the while; nullopt on timeout.
  std::optional<DoorExit> waitExit(Ms timeout = kHangGuard);
  /// Sends `signal` to the program.
  void kill(int signal) const;
  /// The largest resident set the program has had since its exec, in KiB (VmHWM), while it
  /// runs; -1 once it has ended. Unlike wait4's ru_maxrss, it leaves out the test's own pages,
  /// which the child holds between fork and exec.
  long peakRssKb() const;
  /// The processes still in the program's process group or session (it leads both), by pid;
  /// after waitExit, empty unless it left something running.
  std::vector<pid_t> leftBehind() const;

  /// Everything read from the caller side so far.
  const std::string& output() const { return output_; }
  /// What the program wrote to a captured stdout / stderr so far.
  const std::string& stdoutText() const { return stdout_; }
  const std::string& stderrText() const { return stderr_; }
  /// The pty's current settings, read through the slave the test keeps; pty runs only.
  termios terminalSettings() const;
  /// The pty's settings as they were just before the program started; pty runs only.
  const termios& initialTerminalSettings() const { return initialSettings_; }
  /// The test's side of the channel (a pty's master), or -1.
  int callerFd() const { return caller_.get(); }
  /// The pty's slave descriptor in the test, or -1.
  int slaveFd() const { return slave_.get(); }
  /// When the program was started.
  Clock::time_point startedAt() const { return startedAt_; }
  pid_t pid() const { return pid_; }

 private:
  DoorProcess() = default;
  /// Waits up to `timeout` for anything readable and takes it; false when nothing came.
  bool pump(Ms timeout);
  bool reap(bool block);

  pid_t pid_ = -1;
  std::filesystem::path staged_;  // the copies another user runs, removed at the end
  std::optional<DoorExit> exit_;
  UniqueFd caller_;
  UniqueFd slave_;
  UniqueFd stdoutPipe_;
  UniqueFd stderrPipe_;
  bool callerIsSocket_ = false;
  bool callerStalled_ = false;
  std::string output_;
  std::string stdout_;
  std::string stderr_;
  Clock::time_point startedAt_;
  termios initialSettings_{};
};

/// How a door ended after a stop signal, and how long after the signal.
struct SignalledExit {
  std::optional<DoorExit> end;  ///< nullopt: it did not end within the hang guard.
  Ms took{0};
};

/// Sends `signal` to `door` and waits for it to end.
SignalledExit signalAndWait(DoorProcess& door, int signal);

}  // namespace gag::test
