// The real gagspinner-jokes binary run as a sysop runs it, for the end-to-end
// tests of check and import.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "door_process.h"

namespace gag::test {

namespace fs = std::filesystem;

/// Where Debian's fortune packages put their files.
inline const fs::path kFortunes = "/usr/share/games/fortunes";

/// How one run of gagspinner-jokes went.
struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

/// Runs gagspinner-jokes with `args` in `dir`, standard input from `stdinFile` if given, under
/// the resource `limits` ({RLIMIT_..., limit}) if given.
inline ToolRun runTool(const std::vector<std::string>& args, const fs::path& dir,
                       const fs::path& stdinFile = {},
                       const std::vector<std::pair<int, long>>& limits = {}) {
  DoorSpawn spawn;
  spawn.program = GAG_JOKES_BINARY;
  spawn.args = args;
  spawn.workDir = dir;
  spawn.limits = limits;
  UniqueFd in;
  if (!stdinFile.empty()) {
    in = UniqueFd(checked(::open(stdinFile.c_str(), O_RDONLY | O_CLOEXEC), "open"));
    spawn.fds[0] = in.get();
  }
  auto tool = DoorProcess::start(spawn, UniqueFd());
  const auto end = tool->waitExit(Ms{60000});
  EXPECT_TRUE(end) << "gagspinner-jokes did not end";
  if (!end) ::kill(tool->pid(), SIGKILL);
  return {end ? end->code : -1, tool->stdoutText(), tool->stderrText()};
}

/// How many jokes import said it left out, for every reason, from its standard error.
inline std::size_t leftOut(const std::string& err) {
  std::size_t total = 0;
  for (std::size_t at = err.find(" left out"); at != std::string::npos;
       at = err.find(" left out", at + 1)) {
    const std::size_t from = err.rfind(": ", at);
    total += static_cast<std::size_t>(std::strtoul(err.c_str() + from + 2, nullptr, 10));
  }
  return total;
}

/// The warnings in check's report that are not about a joke's height.
inline std::vector<std::string> warningsBesidesHeight(const std::string& report) {
  std::vector<std::string> warnings;
  std::size_t at = 0;
  while (at < report.size()) {
    const std::size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    if (line.find(": warning: ") != std::string::npos &&
        line.find(" rows; with the banner") == std::string::npos) {
      warnings.push_back(line);
    }
    at = end == std::string::npos ? report.size() : end + 1;
  }
  return warnings;
}

}  // namespace gag::test
