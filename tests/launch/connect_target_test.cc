/*
 * Checks the text form of a connect target, first through parseConnectTarget() alone and then as
 * the value of --connect in parseOptions(). A good target must print back as it was written, and a
 * bad one must give no target or a one-line error.
 */
#include "launch/connect_target.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launch/options.h"

namespace gag {
namespace {

struct TargetCase {
  const char* text;
  std::optional<std::string> readBack;  // text() of the parsed target; nullopt: refused
};

TEST(ConnectTarget, HostAndPortOrAUnixPath) {
  const TargetCase cases[] = {
      {"127.0.0.1:2323", "127.0.0.1:2323"},
      {"localhost:23", "localhost:23"},
      {"[::1]:2323", "[::1]:2323"},
      {"unix:/srv/wwiv/e/1/door.sock", "unix:/srv/wwiv/e/1/door.sock"},
      {"unix:relative.sock", "unix:relative.sock"},
      {"::1:2323", std::nullopt},  // an IPv6 address needs its brackets
      {"127.0.0.1", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {":2323", std::nullopt},
      {"127.0.0.1:0", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"127.0.0.1:23x", std::nullopt},
      {"unix:", std::nullopt},
      {"[]:23", std::nullopt},
  };
  for (const TargetCase& c : cases) {
    const std::optional<ConnectTarget> target = parseConnectTarget(c.text);
    // Comparing optionals catches both failures: a bad text that is accepted and a good one that
    // is refused. Ports 0 and 65536 lie just outside the range 1 to 65535.
    EXPECT_EQ(target ? std::optional<std::string>(target->text()) : std::nullopt, c.readBack)
        << c.text;
  }
}

TEST(ConnectTarget, TheOptionRefusesWhatIsNoTarget) {
  const char* argv[] = {"gagspinner", "--connect", "wwiv-box", "0", "300", "80"};
  EXPECT_EQ(parseOptions(6, argv).error,
            "gagspinner: --connect needs HOST:PORT or unix:PATH, not 'wwiv-box'");
  const char* good[] = {"gagspinner", "--connect=unix:/tmp/d.sock", "--explain", "1", "2", "3"};
  const OptionsResult parsed = parseOptions(6, good);
  ASSERT_EQ(parsed.error, "");
  // Stops the test here if there is no target, since the next check dereferences it.
  ASSERT_TRUE(parsed.options.connect.has_value());
  EXPECT_EQ(parsed.options.connect->path, "/tmp/d.sock");
  EXPECT_TRUE(parsed.options.explain);
}

}  // namespace
}  // namespace gag
