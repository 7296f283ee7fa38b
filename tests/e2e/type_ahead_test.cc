// Keys the board left behind: WWIV's one-digit menu passes the caller's Enter on to the door,
// Synchronet's "10" completes a choice and passes the CR on, a listen-mode board forwards what
// it buffered the moment the door dials it. None of them may end the run; an Enter the caller
// presses once the door has begun to draw ends it as ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "door_process.h"
#include "door_spawn.h"
#include "drop_file_text.h"
#include "temp_dir.h"
#include "text_checks.h"

namespace gag::test {
namespace {

const std::string kJokeFile = "_____\nA joke.\n";
const std::string kCursorQuestion = "\x1b[6n";
const std::string kCursorAnswer = "\x1b[24;80R";

class TypeAhead : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", kJokeFile); }

  // A run with `more` options before the numbers, its frames 20 ms apart.
  DoorSpawn spawn(std::vector<std::string> more, const std::string& numbers = "1 0 20") const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--log", log().string()};
    s.args.insert(s.args.end(), more.begin(), more.end());
    for (std::size_t at = 0, next; at != std::string::npos; at = next) {
      next = numbers.find(' ', at);
      s.args.push_back(numbers.substr(at, next == std::string::npos ? next : next - at));
      if (next != std::string::npos) ++next;
    }
    return s;
  }
  std::string dropFile() const {
    return dir_.write("door32.sys", kTestBoardDoor32.text()).string();
  }
  std::filesystem::path log() const { return dir_.path() / "door.log"; }

  TempDir dir_;
};

// Past the first frame's poll: the leftover key did not count.
constexpr int kFramesPast = 3;

void expectEndedByEnter(DoorProcess& door, const std::filesystem::path& log) {
  const auto end = door.waitExit();
  ASSERT_TRUE(end) << "the door did not end on Enter";
  EXPECT_EQ(end->code, 0);
  EXPECT_NE(slurp(log).find("end=enter"), std::string::npos) << slurp(log);
}

// A key waiting before the door's first byte, on each channel a board hands over.
TEST_F(TypeAhead, AKeyWaitingAtTheStartNeverEndsTheRun) {
  struct Case {
    const char* name;
    std::string keys;
    bool pty;  // else a socket pair
    bool board;
  };
  const Case cases[] = {
      {"the board's pty, CR", "\r", true, true},
      {"the board's pty, LF", "\n", true, true},
      {"a one-door board's socket, CR LF", "\r\n", false, false},
      {"a board's socket, CR NUL", std::string("\r\0", 2), false, true},
      {"a local terminal, CR", "\r", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log());
    DoorSpawn s = spawn(c.board ? std::vector<std::string>{"-D", dropFile()}
                                : std::vector<std::string>{});
    s.typeAhead = c.keys;
    auto door = c.pty ? DoorProcess::onPty(std::move(s)) : DoorProcess::onSocketPair(std::move(s));
    ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, kFramesPast)) << printable(door->output());
    ASSERT_TRUE(door->send("\r"));
    expectEndedByEnter(*door, log());
  }
}

// A stdio board's pipe with the caller's CR still in it; the door draws to another pipe.
TEST_F(TypeAhead, ACrLeftInAStdioBoardsPipeNeverEndsTheRun) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  ASSERT_EQ(::write(writeEnd.get(), "\r", 1), 1);
  DoorSpawn s = spawn({"-D", dropFile()});
  s.fds[0] = readEnd.get();
  auto door = DoorProcess::start(std::move(s), UniqueFd());
  readEnd.reset();
  const auto until = Clock::now() + kHangGuard;
  while (countOf(door->stdoutText(), kFrameAt) < kFramesPast && Clock::now() < until &&
         !door->waitExit(Ms{10})) {
  }
  ASSERT_GE(countOf(door->stdoutText(), kFrameAt), kFramesPast) << printable(door->stdoutText());
  ASSERT_EQ(::write(writeEnd.get(), "\r", 1), 1);
  expectEndedByEnter(*door, log());
}

// The door is not the first to speak on a connection it dialled: a listen-mode board sends
// what it buffered when it accepts, and that may cross the door's first byte. The caller's
// terminal answers the door's question about the cursor in turn, so whatever came before the
// answer was typed before the door's first bytes were seen.
TEST_F(TypeAhead, WhatAListenModeBoardSendsAtConnectNeverEndsTheRun) {
  struct Case {
    const char* name;
    bool beforeQuestion;  // sent as soon as the call is taken; else with the answer
  };
  const Case cases[] = {{"at accept", true}, {"crossing the question", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log());
    const std::string path = (dir_.path() / "board.sock").string();
    std::filesystem::remove(path);
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    // DOOR32.SYS tells no rows: the door asks where the cursor stops.
    auto door = DoorProcess::start(
        spawn({"--connect", "unix:" + path, "-D",
               dir_.write("door32.sys", kWwivDoor32.text({{2, "0"}})).string()}),
        UniqueFd());
    UniqueFd call(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_GE(call.get(), 0);
    if (c.beforeQuestion) {
      ASSERT_EQ(::send(call.get(), "\r", 1, MSG_NOSIGNAL), 1);
    }
    door->connectCaller(std::move(call));
    ASSERT_TRUE(door->readUntil(kCursorQuestion)) << printable(door->output());
    ASSERT_TRUE(door->send((c.beforeQuestion ? "" : "\r") + kCursorAnswer));
    ASSERT_TRUE(door->readUntil(kFrameAt, kHangGuard, kFramesPast)) << printable(door->output());
    ASSERT_TRUE(door->send("\r"));
    expectEndedByEnter(*door, log());
  }
}

// An Enter 50 ms after the door's first byte was pressed with the door on the screen: the run
// ends after the first frame, as it always has, whether the terminal answered the door's
// question or not.
TEST_F(TypeAhead, AnEnterAfterTheFirstByteStillEndsAtTheFirstFrame) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the terminal answers" : "no answer");
    std::filesystem::remove(log());
    // Three fade steps of 100 ms: the Enter comes while the joke fades in.
    auto door = DoorProcess::onSocketPair(spawn({}, "1 100 20"));
    ASSERT_TRUE(door->readUntil(kCursorQuestion)) << printable(door->output());
    if (answers) {
      ASSERT_TRUE(door->send(kCursorAnswer));
    }
    std::this_thread::sleep_for(Ms{50});
    ASSERT_TRUE(door->send("\r"));
    expectEndedByEnter(*door, log());
    EXPECT_EQ(countOf(door->output(), kFrameAt), 1) << printable(door->output());
  }
}

}  // namespace
}  // namespace gag::test
