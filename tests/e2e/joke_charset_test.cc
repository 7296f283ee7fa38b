// Joke files as sysops keep them, through the real door on a pty: a UTF-8 file
// with a BOM, CR LF line ends, full-width rules of underscores and a ^Z at the
// end. Each joke line must be centred by its characters, reach a CP437 caller
// as CP437 bytes (the nearest CP437 has) and a UTF-8 terminal as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_process.h"
#include "text_checks.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

const std::string kRule(80, '_');
// Joke 1 of the file, UTF-8: 16 characters and a newline put its first one at column 33.
const std::string kJokeUtf8 =
    "Caf\xc3\xa9 f\xc3\xbcr \xe2\x80\x9c"
    "du\xe2\x80\x9d \xe2\x95\x94\xe2\x95\x90";
const std::string kJokeCp437 = "Caf\x82 f\x81r \"du\" \xc9\xcd";
const std::u32string kJokeSeen = U"Café für “du” ╔═";
constexpr int kJokeColumn = 33;

std::string jokeFile() {
  return "\xef\xbb\xbf" + kRule + "\r\n" + kJokeUtf8 + "\r\n" + kRule + "\r\nnever shown\r\n\x1a" +
         kRule + "\r\nafter the end\r\n";
}

// Runs the door on joke 1 of the file until its first animation frame, then ends it with Enter.
std::string runDoor(const std::string& charset) {
  const TempDir dir;
  dir.write("zrb-joke.txt", jokeFile());
  DoorSpawn spawn;
  spawn.args = {"--charset", charset, "--dir", dir.path().string(), "1", "0", "0"};
  auto door = DoorProcess::onPty(spawn);
  EXPECT_TRUE(door->readUntil(kFrameAt)) << printable(door->output());
  EXPECT_TRUE(door->send("\r"));
  const auto end = door->waitExit();
  EXPECT_TRUE(end && end->code == 0);
  return door->output();
}

TEST(DoorJokeCharset, Utf8FileReachesACp437CallerAsCp437Centred) {
  const std::string shown = runDoor("cp437");
  const std::string at = "\x1b[2;" + std::to_string(kJokeColumn) + "H";
  // Each fade step moves to the centred column and prints the line in CP437.
  EXPECT_EQ(countOf(shown, at), 3) << printable(shown);
  EXPECT_EQ(countOf(shown, kJokeCp437), 3) << printable(shown);
  EXPECT_EQ(shown.find("\xc3"), std::string::npos) << "UTF-8 bytes reached a CP437 caller";
  EXPECT_EQ(shown.find("never shown"), std::string::npos);
  EXPECT_EQ(shown.find("after the end"), std::string::npos);
}

TEST(DoorJokeCharset, Utf8FileShowsItsCharactersOnAUtf8Terminal) {
  const std::string shown = runDoor("utf8");
  VtScreen screen;
  screen.feed(shown.substr(0, shown.find(kFrameAt)));
  for (std::size_t i = 0; i < kJokeSeen.size(); ++i) {
    EXPECT_EQ(screen.cell(2, kJokeColumn + static_cast<int>(i)).ch, kJokeSeen[i])
        << "column " << kJokeColumn + static_cast<int>(i) << ": " << screen.rowText(2);
  }
  EXPECT_EQ(screen.cell(2, kJokeColumn - 1).ch, U' ');
  EXPECT_EQ(screen.cell(2, kJokeColumn + static_cast<int>(kJokeSeen.size())).ch, U' ');
  // Only the rows of the header and the joke were written on: no rule, BOM or ^Z anywhere.
  for (int row = 3; row <= 4; ++row) EXPECT_EQ(screen.rowText(row), std::string(80, ' '));
  EXPECT_EQ(shown.find("\xef\xbb\xbf"), std::string::npos);
  EXPECT_EQ(shown.find('\x1a'), std::string::npos);
}

}  // namespace
}  // namespace gag::test
