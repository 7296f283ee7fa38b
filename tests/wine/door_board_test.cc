// The Windows door under wine, launched the way Windows boards launch doors:
// board.exe (a one-node board built with mingw, tests/wine/board.cc)
// accepts this test's connection, writes DOOR32.SYS with the socket handle
// and starts gagspinner.exe with the handle inherited. This test is the
// caller on the Linux side of the loopback connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "door_process.h"
#include "host/seen_file.h"
#include "text_checks.h"
#include "vterm_screen.h"
#include "wire/charset.h"

namespace gag::test {
namespace {

// wine starts a program in about a second here, but a loaded machine can take far longer;
// these are hang guards only.
constexpr Ms kWineGuard{60000};
const std::string kJoke = "Why did the sysop sleep next to the computer?";
const std::string kBackAtBoard = "board: back at the board\r\n";

// `path` as a Windows program under wine sees it: the Linux root is drive Z.
std::string windowsPath(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

UniqueFd connectTo(int port) {
  UniqueFd fd(checked(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket"));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  checked(connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), "connect");
  return fd;
}

class WindowsBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", "_____\n" + kJoke + "\n"); }

  // Starts the board with the door's `options` and connects to it as the caller.
  // The board writes its DOOR32.SYS into `boardDir` (default: the test's directory); the
  // door's --dir is `jokeDir` (default: the test's directory, a backslash at its end).
  std::unique_ptr<DoorProcess> callBoard(const std::vector<std::string>& options,
                                         const std::string& minutesLeft = "30",
                                         const std::filesystem::path& boardDir = {},
                                         const std::string& jokeDir = {}) {
    DoorSpawn spawn;
    spawn.program = GAG_WINE_RUN;
    spawn.args = {GAG_WINE_PREFIX,
                  GAG_WINDOWS_BUILD "/board.exe",
                  "--minutes=" + minutesLeft,
                  windowsPath(boardDir.empty() ? dir_.path() : boardDir),
                  windowsPath(GAG_WINDOWS_BUILD "/gagspinner.exe"),
                  "--dir",
                  jokeDir.empty() ? windowsPath(dir_.path()) + "\\" : jokeDir};
    spawn.args.insert(spawn.args.end(), options.begin(), options.end());
    spawn.env = {"HOME=" + dir_.path().string()};
    auto board = DoorProcess::start(spawn, UniqueFd());
    const auto until = Clock::now() + kWineGuard;
    while (board->stdoutText().find('\n') == std::string::npos && Clock::now() < until &&
           !board->waitExit(Ms{50})) {
    }
    int port = 0;
    if (std::sscanf(board->stdoutText().c_str(), "listening on %d", &port) != 1) {
      ADD_FAILURE() << "the board did not listen: " << board->stdoutText() << board->stderrText();
      return board;
    }
    UniqueFd caller = connectTo(port);
    sockaddr_in local{};
    socklen_t size = sizeof local;
    checked(getsockname(caller.get(), reinterpret_cast<sockaddr*>(&local), &size), "getsockname");
    callerPort_ = ntohs(local.sin_port);
    board->connectCaller(std::move(caller));
    return board;
  }

  TempDir dir_;
  int callerPort_ = 0;  ///< The port the last callBoard called from.
};

TEST_F(WindowsBoardTest, CallerSeesTheDoorEnterEndsItAndTheBoardGoesOn) {
  auto board = callBoard({"1", "0", "50"});
  ASSERT_TRUE(board->readUntil(kFrameAt, kWineGuard, 3))
      << printable(board->output()) << board->stdoutText() << board->stderrText();
  VtScreen screen;
  std::string utf8;
  appendCp437AsUtf8(utf8, board->output());
  screen.feed(utf8);
  EXPECT_NE(screen.rowText(1).find("Zorbin (TM)  Gag-spinner V1.0"), std::string::npos)
      << screen.rowText(1);
  EXPECT_EQ(screen.cell(2, 1).ch, U'\u2588');
  bool jokeShown = false;
  for (int row = 2; row <= screen.rows(); ++row) {
    jokeShown = jokeShown || screen.rowText(row).find(kJoke) != std::string::npos;
  }
  EXPECT_TRUE(jokeShown) << printable(board->output());
  // The screen cleared, the joke with its line end, then the animation.
  EXPECT_EQ(missingInOrder(board->output(), {"\x1b[H\x1b[2J", kJoke + "\r\n", kFrameAt, kFrameAt}),
            "");

  ASSERT_TRUE(board->send("\r"));
  ASSERT_TRUE(board->readUntil(kBackAtBoard, kWineGuard)) << printable(board->output());
  const auto end = board->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0) << board->stdoutText();
  EXPECT_NE(board->stdoutText().find("door exit 0"), std::string::npos) << board->stdoutText();
  EXPECT_EQ(board->stderrText(), "");
}

// The dry run a Windows board's door line gives: the socket handle DOOR32.SYS names is called
// a handle, and the joke file is shown as Windows writes it, --dir's backslashes and no '/'.
TEST_F(WindowsBoardTest, ExplainNamesTheSocketHandleAndWritesPathsTheWindowsWay) {
  const std::string jokeDir = windowsPath(dir_.path() / "u8");
  std::filesystem::create_directory(dir_.path() / "u8");
  std::filesystem::rename(dir_.path() / "zrb-joke.txt", dir_.path() / "u8" / "zrb-joke.txt");
  auto board = callBoard({"--explain", "--log", windowsPath(dir_.path()) + "/door.log", "0",
                          "300", "80"},
                         "30", {}, jokeDir);
  const auto end = board->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  const std::string shown = board->stdoutText();
  EXPECT_EQ(end->code, 0) << shown << board->stderrText();
  EXPECT_EQ(missingInOrder(shown, {"drop file:    " + windowsPath(dir_.path()) + "\\DOOR32.SYS",
                                   "channel:      socket handle ", ", as the drop file says",
                                   "joke file:    " + jokeDir + "\\zrb-joke.txt, 1 joke",
                                   "log:          " + windowsPath(dir_.path()) + "\\door.log",
                                   "It would run (exit status 0)."}),
            "")
      << shown;
  EXPECT_EQ(shown.find("descriptor"), std::string::npos) << shown;
  // Every path shown is in one separator style: the dry run prints no '/' at all here.
  const std::size_t dryRun = shown.find("gagspinner --explain");
  ASSERT_NE(dryRun, std::string::npos) << shown;
  const std::string lines = shown.substr(dryRun, shown.find("It would run") - dryRun);
  EXPECT_EQ(lines.find('/'), std::string::npos) << lines;
}

// A caller without ANSI gets text alone on Windows too: the banner's words, the joke, the
// animation's words once; Enter ends it and the board goes on on a line of its own.
TEST_F(WindowsBoardTest, APlainTextCallerGetsNoEscapeSequence) {
  auto board = callBoard({"--graphics", "plain", "1", "0", "50"});
  ASSERT_TRUE(board->readUntil("DiZ THE ENTER", kWineGuard))
      << printable(board->output()) << board->stdoutText() << board->stderrText();
  ASSERT_TRUE(board->send("\r"));
  ASSERT_TRUE(board->readUntil(kBackAtBoard, kWineGuard)) << printable(board->output());
  const auto end = board->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0) << board->stdoutText();
  const std::string& out = board->output();
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << printable(out);
  EXPECT_EQ(missingInOrder(out, {"Zorbin (TM)  Gag-spinner V1.0", kJoke + "\r\n",
                                 "DiZ THE ENTER\r\n", kBackAtBoard}),
            "");
  EXPECT_EQ(countOf(out, "DiZ THE ENTER"), 1);
}

TEST_F(WindowsBoardTest, TelnetCallerIsAskedForCharacterModeAndEndsWithEnter) {
  auto board = callBoard({"--telnet", "1", "0", "50"});
  ASSERT_TRUE(board->readUntil(kFrameAt, kWineGuard, 2)) << printable(board->output());
  const std::string willEcho = "\xff\xfb\x01";
  EXPECT_TRUE(board->output().starts_with(willEcho)) << printable(board->output());
  EXPECT_EQ(missingInOrder(board->output(), {"Gag-spinner V1.0", kJoke + "\r\n", kFrameAt}), "");
  // The client's answer comes with the Enter; only the Enter reaches the door.
  ASSERT_TRUE(board->send("\xff\xfd\x01\r\n"));
  ASSERT_TRUE(board->readUntil(kBackAtBoard, kWineGuard)) << printable(board->output());
  const auto end = board->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0) << board->stdoutText();
}

TEST_F(WindowsBoardTest, HangingUpEndsTheDoorWithinAPause) {
  auto board = callBoard({"1", "0", "200"});
  ASSERT_TRUE(board->readUntil(kFrameAt, kWineGuard, 2)) << printable(board->output());
  const auto hungUp = Clock::now();
  board->closeCaller();
  const auto end = board->waitExit(kWineGuard);
  ASSERT_TRUE(end) << "the door went on after its caller left";
  EXPECT_NE(board->stdoutText().find("door exit 0"), std::string::npos) << board->stdoutText();
  // One pause of 200 ms, and wine's own time to end two processes; a hang guard, not a timing.
  EXPECT_LT(end->at - hungUp, Ms{200 + 2800});
}

TEST_F(WindowsBoardTest, IdleLimitEndsTheDoorWithANotice) {
  auto board = callBoard({"--idle-limit", "2", "1", "0", "50"});
  ASSERT_TRUE(board->readUntil(kFrameAt, kWineGuard)) << printable(board->output());
  const auto shown = Clock::now();
  ASSERT_TRUE(board->readUntil("No key for too long", kWineGuard)) << printable(board->output());
  EXPECT_GE(Clock::now() - shown, Ms{1000}) << "the limit ran out too early";
  ASSERT_TRUE(board->readUntil(kBackAtBoard, kWineGuard)) << printable(board->output());
  const auto end = board->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0) << board->stdoutText();
}

// The time left comes from the board's drop file: none left ends the run at once, with the
// notice and nothing of the door drawn.
TEST_F(WindowsBoardTest, NoTimeLeftInTheDropFileEndsTheRunAtOnce) {
  auto board = callBoard({"1", "0", "50"}, "0");
  ASSERT_TRUE(board->readUntil(kBackAtBoard, kWineGuard)) << printable(board->output());
  EXPECT_NE(board->output().find("Your time is up"), std::string::npos)
      << printable(board->output());
  EXPECT_EQ(board->output().find("Gag-spinner"), std::string::npos) << "the banner was drawn";
  const auto end = board->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0) << board->stdoutText();
}

// --log and --record on Windows write what they write on POSIX: the one line per run, and a
// recording a player reads, with what the caller was sent in it.
TEST_F(WindowsBoardTest, LogLineAndRecordingAreTheSameFilesAsOnPosix) {
  const auto log = dir_.path() / "door.log";
  const auto cast = dir_.path() / "run.cast";
  dir_.write("door.log", "2026-12-24T08:00:00Z node=2 caller=\"Earlier\" joke=1/1 end=enter\n");
  auto board = callBoard(
      {"--log", windowsPath(log), "--record", windowsPath(cast), "--telnet", "1", "0", "50"});
  ASSERT_TRUE(board->readUntil(kFrameAt, kWineGuard, 2)) << printable(board->output());
  ASSERT_TRUE(board->send("\r"));
  ASSERT_TRUE(board->readUntil(kBackAtBoard, kWineGuard)) << printable(board->output());
  const auto end = board->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0) << board->stdoutText();
  EXPECT_EQ(board->stderrText(), "");

  std::istringstream lines(slurp(log));
  std::string earlier, line, more;
  std::getline(lines, earlier);
  std::getline(lines, line);
  EXPECT_FALSE(std::getline(lines, more)) << "more than one line for the run";
  EXPECT_TRUE(earlier.ends_with("caller=\"Earlier\" joke=1/1 end=enter"))
      << "appended, not replaced";
  // 2026-12-24T08:00:00Z, then what the board's DOOR32.SYS says, where the caller called from,
  // and the screen, which nothing told: the caller's own socket, whose terminal was asked about
  // UTF-8 and did not answer.
  const std::string fields =
      " node=1 caller=\"Jane\" joke=1/1 end=enter from=127.0.0.1:" + std::to_string(callerPort_) +
      " screen=80x24/none,cp437:unanswered";
  ASSERT_EQ(line.size(), 20 + fields.size()) << line;
  EXPECT_EQ(line[4], '-');
  EXPECT_EQ(line[19], 'Z');
  EXPECT_EQ(line.substr(20), fields);

  std::vector<CastEvent> events;
  const std::string recording = slurp(cast);
  ASSERT_TRUE(readCastEvents(recording, &events)) << recording.substr(0, 300);
  EXPECT_TRUE(recording.starts_with("{\"version\": 2, \"width\": 80, \"height\": "))
      << recording.substr(0, 100);
  std::string shown;
  for (const auto& event : events) shown += event.text;
  EXPECT_EQ(missingInOrder(shown, {"\x1b[H\x1b[2J", "Gag-spinner V1.0", kJoke + "\r\n", kFrameAt}),
            "");
  EXPECT_EQ(shown.find("\xff"), std::string::npos) << "telnet's bytes are not what was shown";
}

// A recording that cannot be made refuses the run before anything is drawn, and the log says so.
TEST_F(WindowsBoardTest, ARecordingThatCannotBeMadeRefusesTheRun) {
  const auto log = dir_.path() / "door.log";
  const std::string cast = windowsPath(dir_.path() / "missing" / "run.cast");
  auto board = callBoard({"--log", windowsPath(log), "--record", cast, "1", "0", "50"});
  const auto end = board->waitExit(kWineGuard);
  ASSERT_TRUE(end);
  EXPECT_NE(board->stdoutText().find("door exit 2"), std::string::npos) << board->stdoutText();
  EXPECT_EQ(board->output().find("Gag-spinner"), std::string::npos) << "the banner was drawn";
  const std::string problem = "cannot record to " + cast + ": No such file or directory";
  EXPECT_NE(board->stderrText().find("gagspinner: " + problem), std::string::npos)
      << board->stderrText();
  // The caller's address is learnt with the channel, before the recording is tried.
  EXPECT_NE(slurp(log).find(" end=refused from=127.0.0.1:"), std::string::npos) << slurp(log);
  EXPECT_NE(slurp(log).find(" problem=\"" + problem + "\"\n"), std::string::npos) << slurp(log);
}

// --seen on Windows: its own lock and replace. Five runs of the board's one caller at once
// each draw before any has written; every joke they showed is in the memory afterwards, so no
// run's write was lost. Three runs after that on three jokes leave out what was shown.
TEST_F(WindowsBoardTest, SeenMemoryLosesNoRunAndLeavesOutWhatWasShown) {
  std::string jokes;
  for (int k = 1; k <= 3; ++k) jokes += "_____\n[Joke " + std::to_string(k) + "]\n";
  dir_.write("zrb-joke.txt", jokes);
  const auto memory = dir_.path() / "seen.txt";
  const std::vector<std::string> options = {"--seen", windowsPath(memory), "3", "0", "50"};
  auto jokeIn = [](const std::string& output) {
    const size_t at = output.find("[Joke ");
    return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + 6);
  };

  constexpr int kBoards = 5;
  std::vector<std::unique_ptr<TempDir>> boardDirs;
  std::vector<std::unique_ptr<DoorProcess>> boards;
  for (int i = 0; i < kBoards; ++i) {
    boardDirs.push_back(std::make_unique<TempDir>());
    boards.push_back(callBoard(options, "30", boardDirs.back()->path()));
  }
  std::set<int> shownAtOnce;
  for (auto& board : boards) {
    ASSERT_TRUE(board->readUntil(kFrameAt, kWineGuard)) << printable(board->output());
    shownAtOnce.insert(jokeIn(board->output()));
  }
  for (auto& board : boards) ASSERT_TRUE(board->send("\r"));
  for (auto& board : boards) {
    ASSERT_TRUE(board->waitExit(kWineGuard));
    EXPECT_EQ(board->stderrText(), "");
  }
  SeenParse parse = parseSeenFile(slurp(memory));
  ASSERT_EQ(parse.damage, "");
  ASSERT_EQ(parse.entries.size(), 1u);
  EXPECT_EQ(parse.entries[0].caller, "jane");
  EXPECT_EQ(std::set<int>(parse.entries[0].jokes.begin(), parse.entries[0].jokes.end()),
            shownAtOnce);

  std::set<int> shownInTurn;
  for (int run = 0; run < 3; ++run) {
    auto board = callBoard(options);
    ASSERT_TRUE(board->readUntil(kFrameAt, kWineGuard)) << printable(board->output());
    shownInTurn.insert(jokeIn(board->output()));
    ASSERT_TRUE(board->send("\r"));
    ASSERT_TRUE(board->waitExit(kWineGuard));
  }
  EXPECT_EQ(shownInTurn, (std::set<int>{1, 2, 3}));
}

}  // namespace
}  // namespace gag::test
