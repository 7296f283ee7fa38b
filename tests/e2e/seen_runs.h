// Doors run with --seen on one memory file, as several nodes of a board run them: the joke file,
// the drop files and the fixture that the memory's end-to-end tests share.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "door_process.h"
#include "drop_file_text.h"

namespace gag::test {

/// A joke file of `count` jokes, each "[Joke k]", so the joke a run shows names its number.
inline std::string numberedJokes(int count) {
  std::string file;
  for (int k = 1; k <= count; ++k) file += "_____\n[Joke " + std::to_string(k) + "]\n";
  return file;
}

/// A DOOR32.SYS for a stdio caller named `caller` on `node`.
inline std::string callerDropFile(const std::string& caller, int node) {
  return kMysticDoor32.text({{1, "0"}, {2, "0"}, {7, caller}, {11, std::to_string(node)}});
}

/// A folder with a ten-joke file and the memory `seen.txt` beside it.
class SeenRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("zrb-joke.txt", numberedJokes(10));
    memory_ = dir_.path() / "seen.txt";
  }

  /// A run for `caller` on `node` with the memory, a drop file of its own and `more` options.
  DoorSpawn spawnFor(const std::string& caller, int node, std::vector<std::string> more = {}) {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"-D",
              dir_.write("node" + std::to_string(node) + "-" + std::to_string(++files_) + ".sys",
                         callerDropFile(caller, node))
                  .string(),
              "--seen", memory_.string()};
    s.args.insert(s.args.end(), more.begin(), more.end());
    s.args.insert(s.args.end(), {"10", "0", "20"});
    return s;
  }

  TempDir dir_;
  std::filesystem::path memory_;
  std::atomic<int> files_{0};
};

}  // namespace gag::test
