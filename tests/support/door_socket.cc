// The program on a socket: a socketpair as its standard streams, or one end
// inherited at a descriptor of its own as boards hand a socket door theirs.
#include <sys/socket.h>
#include <sys/stat.h>

#include "door_process.h"
#include "door_spawn.h"

namespace gag::test {
namespace {

bool isSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void DoorProcess::connectCaller(UniqueFd caller) {
  if (caller.get() >= 0) {
    setNonBlocking(caller.get());
    callerIsSocket_ = isSocket(caller.get());
  }
  caller_ = std::move(caller);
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

}  // namespace gag::test
