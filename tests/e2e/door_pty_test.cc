// The real binary under a pseudo-terminal, as a board or a local shell runs it.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <sstream>

#include "door/closing_animation.h"
#include "door/display.h"
#include "door_process.h"
#include "drop_file_text.h"
#include "needed_tools.h"

namespace gag::test {
namespace {

// One joke of one line, so the line lands on row 2, centred at column 28
// (27 bytes with its newline), and the animation plays on row 5.
const std::string kJokeLine = "Hello \x1b[1;31mred\x1b[0m world\n";
const std::string kJokeFile = "heading, never shown\n_____\n" + kJokeLine;

std::string frame(int index) {
  return kFrameAt + std::string(closingFrames[static_cast<size_t>(index)]) + kPark;
}

class DoorPtyTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", kJokeFile); }

  DoorSpawn spawn(std::vector<std::string> args) const {
    DoorSpawn s;
    s.args = std::move(args);
    s.workDir = dir_.path();
    return s;
  }

  std::string dropFile() const { return dir_.write("door32.sys", door32For(0, 0)).string(); }

  static void expectRestored(const DoorProcess& door) {
    EXPECT_EQ(termiosDifference(door.initialTerminalSettings(), door.terminalSettings()), "");
  }

  TempDir dir_;
};

struct CharsetCase {
  const char* name;
  std::vector<std::string> options;
  std::string locale;  // LC_ALL for the run
  std::string block;
};
void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class DoorPtyCharsetTest : public DoorPtyTest, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(DoorPtyCharsetTest, BytesReachTheCallerAsPrinted) {
  std::vector<std::string> args = GetParam().options;
  args.insert(args.end(), {"1", "5", "40"});
  DoorSpawn s = spawn(args);
  s.env = {"LC_ALL=" + GetParam().locale};
  auto door = DoorProcess::onPty(s);
  ASSERT_TRUE(door->readUntil(frame(2))) << printable(door->output());

  // The form feed becomes a real clear; escape sequences in the joke pass as
  // they are; each fade step ends in the line's own newline, sent as CR LF.
  const std::string banner = "\x1b[1;1H\x1b[H\x1b[2J" + std::string(kBanner + 1);
  EXPECT_EQ(door->output().find(banner), 0u) << printable(door->output().substr(0, 120));
  EXPECT_EQ(
      missingInOrder(door->output(),
                     {banner, kPark + GetParam().block + kPark,
                      "\x1b[2;28H\x1b[1m\x1b[1;30m" + kJokeLine.substr(0, 26) + "\r\n" + kPark,
                      "\x1b[2;28H\x1b[0m" + kJokeLine.substr(0, 26) + "\r\n" + kPark,
                      "\x1b[2;28H\x1b[40m\x1b[0;1m" + kJokeLine.substr(0, 26) + "\r\n" + kPark,
                      frame(0), frame(1), frame(2)}),
      "");
  EXPECT_EQ(countOf(door->output(), "\xdb"), GetParam().block == "\xdb" ? 1 : 0);

  ASSERT_TRUE(door->send("\r"));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
}

// Without --charset a local terminal gets what its locale says.
INSTANTIATE_TEST_SUITE_P(
    Charsets, DoorPtyCharsetTest,
    ::testing::Values(CharsetCase{"Cp437", {"--charset", "cp437"}, "C.UTF-8", "\xdb"},
                      CharsetCase{"Utf8", {"--charset", "utf8"}, "C", "\xe2\x96\x88"},
                      CharsetCase{"AutoInCLocale", {}, "C", "\xdb"},
                      CharsetCase{"AutoInUtf8Locale", {}, "C.UTF-8", "\xe2\x96\x88"},
                      // The name is taken at its word, in any spelling, generated or not
                      // (ssh passes on the client's LANG).
                      CharsetCase{"AutoInUtf8NameSpeltLowerCase", {}, "C.utf8", "\xe2\x96\x88"},
                      CharsetCase{"AutoInUtf8LocaleNeverGenerated", {}, "xx_YY.UTF-8@euro",
                                  "\xe2\x96\x88"},
                      // Any other name is the C library's: unknown here, so not UTF-8.
                      CharsetCase{"AutoInUnknownLatin1Locale", {}, "xx_YY.ISO-8859-1", "\xdb"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DoorPtyTest, EnterEndsTheRunWithinOneFrameAndRestoresTheTerminal) {
  auto door = DoorProcess::onPty(spawn({"1", "0", "200"}));
  ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, 2)) << printable(door->output());
  // While it runs the pty is raw: otherwise a caller's Enter would wait for a line.
  const termios during = door->terminalSettings();
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);

  const auto pressed = Clock::now();
  ASSERT_TRUE(door->send("\r"));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  // A hang guard, not a timing check: one frame pause plus a machine's worth of slack.
  EXPECT_LT(end->at - pressed, Ms{200 + 800 * kSlowdown});
  expectRestored(*door);
  // A local run leaves the shell prompt below the animation, in plain colours.
  const std::string& out = door->output();
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[5;1H\r\n")) << printable(out.substr(out.size() - 40));
}

struct EndCase {
  const char* name;
  std::string keys;  // sent during the animation; empty for a signal
  int signal;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class DoorCookedPtyTest : public DoorPtyTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DoorCookedPtyTest, BoardRunEndsAndLeavesTheTerminalCooked) {
  const termios cooked = cookedPtySettings();
  auto door = DoorProcess::onPty(spawn({"-D", dropFile(), "1", "0", "100"}), &cooked);
  ASSERT_NE(door->initialTerminalSettings().c_lflag & ICANON, 0u);
  ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, 2)) << printable(door->output());

  if (GetParam().signal != 0) {
    door->kill(GetParam().signal);
  } else {
    ASSERT_TRUE(door->send(GetParam().keys));
  }
  const auto end = door->waitExit();
  ASSERT_TRUE(end) << "still running after " << GetParam().name;
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(end->signal, 0);
  expectRestored(*door);
}

INSTANTIATE_TEST_SUITE_P(Ends, DoorCookedPtyTest,
                         ::testing::Values(EndCase{"Cr", "\r", 0}, EndCase{"CrLf", "\r\n", 0},
                                           EndCase{"CrNul", std::string("\r\0", 2), 0},
                                           EndCase{"Lf", "\n", 0}, EndCase{"Sighup", "", SIGHUP},
                                           EndCase{"Sigterm", "", SIGTERM}),
                         [](const auto& p) { return std::string(p.param.name); });

// Ctrl-C is the local user's way out; a board caller's Ctrl-C is only a key,
// since the board, not the caller, decides when its door is killed.
TEST_F(DoorPtyTest, CtrlCEndsALocalRunButNotABoardRun) {
  const termios cooked = cookedPtySettings();
  auto local = DoorProcess::onPty(spawn({"1", "0", "50"}), &cooked);
  auto board = DoorProcess::onPty(spawn({"-D", dropFile(), "1", "0", "50"}), &cooked);
  for (DoorProcess* door : {local.get(), board.get()}) {
    ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, 2)) << printable(door->output());
    ASSERT_TRUE(door->send("\x03"));
  }
  const auto localEnd = local->waitExit();
  ASSERT_TRUE(localEnd) << "Ctrl-C did not end the local run";
  EXPECT_EQ(localEnd->code, 0);
  expectRestored(*local);

  const int seen = countOf(board->output(), kFrameAt);
  ASSERT_TRUE(board->readUntil(kFrameAt, kHangGuard, seen + 3));
  EXPECT_FALSE(board->waitExit(Ms{0})) << "Ctrl-C ended the board run";
  ASSERT_TRUE(board->send("\r"));
  const auto boardEnd = board->waitExit();
  ASSERT_TRUE(boardEnd);
  EXPECT_EQ(boardEnd->code, 0);
  expectRestored(*board);
}

TEST_F(DoorPtyTest, IdleLimitEndsAnUnattendedAnimationWithANotice) {
  const termios cooked = cookedPtySettings();
  auto door =
      DoorProcess::onPty(spawn({"--idle-limit", "1", "-D", dropFile(), "1", "0", "50"}), &cooked);
  // On a cleared row of its own under the animation, in plain colours; then the cursor goes
  // to the start of the row below it, for the board.
  const std::string notice = "\x1b[0m\x1b[6;1H\x1b[2KNo key for too long: back to the board.";
  const std::string leave = "\x1b[0m\x1b[6;1H\r\n";
  ASSERT_TRUE(door->readUntil(notice)) << printable(door->output());
  const auto shown = Clock::now();
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  // Held for the caller to read before the door hands back: the three seconds README, the
  // manual page and the sysop's guide promise (the notice reaches the test a little after the
  // door wrote it, hence the 100 ms).
  constexpr Ms kDocumentedHold{3000};
  EXPECT_GE(end->at - shown, kDocumentedHold - Ms{100});
  EXPECT_LT(end->at - door->startedAt(), Ms{1000} + kDocumentedHold + Ms{4000 * kSlowdown});
  EXPECT_EQ(missingInOrder(door->output(), {frame(0), frame(1), notice}), "");
  EXPECT_TRUE(door->output().ends_with(notice + leave)) << printable(door->output());
  expectRestored(*door);
}

class DoorPtyUsageTest : public DoorPtyTest,
                         public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(DoorPtyUsageTest, TooFewNumbersPrintTheThreeUsageTexts) {
  auto door = DoorProcess::onPty(spawn(GetParam()));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
  EXPECT_EQ(printable(door->output()), printable("\x01\x1b[H\x1b[2J\x01"
                                                 "Can't start ZoRbIn Gag Spinner Pex V1.0..\r\n"
                                                 "Not enough command line arguments.\r\n"
                                                 "Read Document for more Information..\t"));
  expectRestored(*door);
}

INSTANTIATE_TEST_SUITE_P(ArgumentLists, DoorPtyUsageTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"5", "10"}));

// strace -xx prints a payload as "\x1b\x5b..."; gives the bytes of each write or sendto
// to descriptor `fd`.
std::vector<std::string> tracedPayloads(const std::string& path, int fd) {
  std::ifstream in(path);
  std::vector<std::string> payloads;
  const std::string writeCall = "write(" + std::to_string(fd) + ", \"";
  const std::string sendCall = "sendto(" + std::to_string(fd) + ", \"";
  for (std::string line; std::getline(in, line);) {
    size_t at = std::string::npos;
    for (const std::string& call : {writeCall, sendCall}) {
      if (const size_t found = line.find(call); found != std::string::npos) {
        at = found + call.size();
      }
    }
    if (at == std::string::npos) continue;
    std::string bytes;
    for (; at + 3 < line.size() && line.compare(at, 2, "\\x") == 0; at += 4) {
      bytes += static_cast<char>(std::stoi(line.substr(at + 2, 2), nullptr, 16));
    }
    payloads.push_back(bytes);
  }
  return payloads;
}

TEST_F(DoorPtyTest, EachAnimationFrameGoesOutInOneWrite) {
  GAG_NEED_TOOL(access("/usr/bin/strace", X_OK) == 0, "strace");
  const std::string trace = (dir_.path() / "trace.txt").string();
  std::vector<std::string> args = {"-f", "-qq", "-xx", "-s", "16", "-e", "trace=write,sendto",
                                   "-o", trace};
  for (const std::string& word : doorCommand()) args.push_back(word);
  args.insert(args.end(), {"1", "0", "20"});
  DoorSpawn s = spawn(args);
  s.program = "/usr/bin/strace";
  s.env = {"ASAN_OPTIONS=detect_leaks=0"};  // LeakSanitizer cannot run under a tracer
  auto door = DoorProcess::onSocketPair(s);
  if (!door->readUntil(kFrameAt, kHangGuard, 8)) {
    if (door->stderrText().find("ptrace") != std::string::npos) {
      GTEST_SKIP() << "strace cannot trace here: " << door->stderrText();
    }
    FAIL() << printable(door->output()) << door->stderrText();
  }
  ASSERT_TRUE(door->send("\r"));
  const auto end = door->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);

  const std::vector<std::string> payloads = tracedPayloads(trace, 1);
  size_t first = 0;
  while (first < payloads.size() && !payloads[first].starts_with(kFrameAt)) ++first;
  ASSERT_LT(first, payloads.size()) << "no traced write starts an animation frame";
  // After the last frame, one write puts the caller's cursor below the drawing.
  size_t last = payloads.size();
  if (last > first + 1 && payloads[last - 1].starts_with("\x1b[0m\x1b[")) --last;
  for (size_t i = first; i < last; ++i) {
    EXPECT_TRUE(payloads[i].starts_with(kFrameAt))
        << "call " << i << ": " << printable(payloads[i]);
  }
  const int frames = countOf(door->output(), kFrameAt);
  EXPECT_GE(frames, 8);
  EXPECT_EQ(static_cast<int>(last - first), frames);
}

}  // namespace
}  // namespace gag::test
