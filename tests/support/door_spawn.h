// How DoorProcess starts a program: what its channels share, and what runs in
// the child between fork and exec.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "door_process.h"

namespace gag::test {

/// Sets O_NONBLOCK on `fd`; throws on failure.
void setNonBlocking(int fd);

/// The child's environment: a small fixed base, with `extra` ("NAME=value") over it.
std::vector<std::string> environmentFor(const std::vector<std::string>& extra);

/// Forks under a lock of the harness, so that no two children take each other's descriptors.
pid_t forkOne();

/// In the child after fork: sets up `spawn` and execs `argv`; on failure writes errno to
/// `errorPipe` and exits 127. Async-signal-safe calls only.
[[noreturn]] void execChild(const DoorSpawn& spawn, const std::vector<char*>& argv,
                            const std::vector<char*>& envp, int errorPipe);

/// Whether the child behind `errorPipe` exec'd or failed (the pipe closed or spoke) in time.
bool execReported(int errorPipe);

/// Copies `spawn`'s program and the files of its working directory into a new folder under
/// /tmp that `spawn.runAsUser` can enter, points `spawn` at the copies and returns the folder
/// (for the caller to remove): a clone or temporary folder of mode 0700 is closed to that user.
std::filesystem::path stageForUser(DoorSpawn& spawn);

}  // namespace gag::test
