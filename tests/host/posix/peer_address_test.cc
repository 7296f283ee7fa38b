#include "host/posix/peer_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "host/posix/sysop_log.h"
#include "loopback.h"

namespace gag {
namespace {

using test::UniqueFd;

// The other end as the log names it: IPv4 and IPv6 with their ports, nothing for a local
// socket or a descriptor that is no socket.
TEST(PeerAddress, NamesTheOtherEndOfANetworkSocket) {
  auto [client, served] = test::loopbackTcpPair();
  sockaddr_in local{};
  socklen_t size = sizeof local;
  ASSERT_EQ(getsockname(client.get(), reinterpret_cast<sockaddr*>(&local), &size), 0);
  EXPECT_EQ(peerAddress(served.get()), "127.0.0.1:" + std::to_string(ntohs(local.sin_port)));

  UniqueFd listener(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_loopback;
  size = sizeof any;
  if (listener.get() >= 0 && bind(listener.get(), reinterpret_cast<sockaddr*>(&any), size) == 0 &&
      listen(listener.get(), 1) == 0 &&
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&any), &size) == 0) {
    UniqueFd caller(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(connect(caller.get(), reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    UniqueFd accepted(accept(listener.get(), nullptr, nullptr));
    sockaddr_in6 from{};
    size = sizeof from;
    ASSERT_EQ(getsockname(caller.get(), reinterpret_cast<sockaddr*>(&from), &size), 0);
    EXPECT_EQ(peerAddress(accepted.get()), "[::1]:" + std::to_string(ntohs(from.sin6_port)));
  }  // else no IPv6 loopback here (a container without it): nothing to see

  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  UniqueFd one(pair[0]), two(pair[1]);
  EXPECT_EQ(peerAddress(one.get()), "");
  EXPECT_EQ(peerAddress(STDERR_FILENO + 100), "");
}

// What the sysop reads when the door's user may not write the log: that user by name, and a
// folder of the log's own, never a shared one such as /var/log, handed to it.
TEST(CannotWriteAdvice, NamesTheUserAndAFolderOfTheLogsOwn) {
  const std::string shared = cannotWriteAdvice("/var/log/door.log", 65534);
  EXPECT_NE(shared.find("the door runs as user nobody"), std::string::npos) << shared;
  EXPECT_NE(shared.find("sudo install -o nobody -g adm -m 640 /dev/null /var/log/door.log"),
            std::string::npos)
      << shared;
  EXPECT_NE(shared.find("sudo install -d -o nobody /var/log/gagspinner, then --log "
                        "/var/log/gagspinner/door.log"),
            std::string::npos)
      << shared;
  const std::string own = cannotWriteAdvice("/var/log/gagspinner/door.log", 0);
  EXPECT_NE(own.find("user root"), std::string::npos) << own;
  EXPECT_NE(own.find("sudo install -d -o root /var/log/gagspinner, then"), std::string::npos)
      << own;
  EXPECT_NE(cannotWriteAdvice("door.log", 4000000).find("user #4000000"), std::string::npos);
}

}  // namespace
}  // namespace gag
