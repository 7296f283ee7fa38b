// Whether the caller's terminal decodes UTF-8, asked where the door talks to the client itself
// and the name it gives does not settle it: PuTTY set to "ANSI" decodes UTF-8, a BBS client
// naming the same draws CP437. One two-byte character, then where the cursor went: one column
// on UTF-8, two on CP437. The real door on loopback; a UTF-8 terminal is libvterm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_process.h"
#include "drop_file_text.h"
#include "loopback.h"
#include "temp_dir.h"
#include "text_checks.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

const std::string kJokeFile = "_____\nA joke.\n";
const std::string kQuestion = "\x1b[1;1H\xc3\xa9\x1b[6n";
const std::string kUtf8Block = "\xe2\x96\x88";
const std::string kBannerText =
    "  Zorbin (TM)  Gag-spinner V1.0" + std::string(26, ' ') + "Version Rel. 07/02/96  ";
constexpr int kHandle = 5;

enum class Peer { kTelnetAnsi, kTelnetVt100, kTelnetUnnamed, kBoardSocket };
enum class Answer { kUtf8, kCp437, kNone };

// The door's bytes without the telnet commands in them, as a client shows them.
std::string withoutTelnet(const std::string& out) {
  std::string shown;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\xff') {
      shown += out[i];
    } else if (i + 1 < out.size() && out[i + 1] == '\xfa') {
      i = out.find("\xff\xf0", i);
      if (i == std::string::npos) break;
      ++i;
    } else {
      i += 2;
    }
  }
  return shown;
}

class CharsetQuestion : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", kJokeFile); }
  std::filesystem::path log() const { return dir_.path() / "door.log"; }

  std::unique_ptr<DoorProcess> start(Peer peer) {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--log", log().string()};
    if (peer == Peer::kBoardSocket) {
      s.args.insert(s.args.end(),
                    {"-D", dir_.write("door32.sys", kMysticDoor32.text()).string(), "1", "0", "5"});
      return DoorProcess::withInheritedSocket(std::move(s), kHandle);
    }
    s.args.insert(s.args.end(), {"--telnet", "1", "0", "5"});
    UniqueFd client = listener_.connect();
    UniqueFd connection = listener_.accept();
    s.fds[0] = s.fds[1] = connection.get();
    auto door = DoorProcess::start(std::move(s), std::move(client));
    // The window, then the terminal type, as a telnet client gives them.
    EXPECT_TRUE(door->readUntil("\xff\xfd\x18")) << printable(door->output());
    const std::string window("\xff\xfb\x1f\xff\xfa\x1f\0\x50\0\x19\xff\xf0", 12);
    if (peer == Peer::kTelnetUnnamed) {
      EXPECT_TRUE(door->send(window + "\xff\xfc\x18"));
      return door;
    }
    EXPECT_TRUE(door->send(window + "\xff\xfb\x18"));
    EXPECT_TRUE(door->readUntil("\xff\xfa\x18\x01\xff\xf0")) << printable(door->output());
    const std::string name = peer == Peer::kTelnetAnsi ? "ANSI" : "VT100";
    EXPECT_TRUE(door->send(std::string("\xff\xfa\x18\0", 4) + name + "\xff\xf0"));
    return door;
  }

  TempDir dir_;
  LoopbackListener listener_;
};

// What a terminal that decodes UTF-8, or one that draws CP437, or one that answers nothing,
// makes the door send, and what the log says of it.
TEST_F(CharsetQuestion, TheAnswerPicksTheCharacterSetAndNoAnswerLeavesTodays) {
  struct Case {
    const char* name;
    Peer peer;
    Answer answer;
    bool utf8;
    std::string learnt;  // the log's screen= field after the size
  };
  const Case cases[] = {
      {"PuTTY as ANSI", Peer::kTelnetAnsi, Answer::kUtf8, true, "80x25/naws,utf8:answer"},
      {"a BBS client as ANSI", Peer::kTelnetAnsi, Answer::kCp437, false,
       "80x25/naws,cp437:answer"},
      {"ANSI, no answer", Peer::kTelnetAnsi, Answer::kNone, false, "80x25/naws,cp437:unanswered"},
      {"VT100 on CP437", Peer::kTelnetVt100, Answer::kCp437, false, "80x25/naws,cp437:answer"},
      {"VT100, no answer", Peer::kTelnetVt100, Answer::kNone, true, "80x25/naws,utf8:unanswered"},
      {"no name, UTF-8", Peer::kTelnetUnnamed, Answer::kUtf8, true, "80x25/naws,utf8:answer"},
      {"a board's socket, UTF-8", Peer::kBoardSocket, Answer::kUtf8, true,
       "80x25/cursor,utf8:answer"},
      {"a board's socket, CP437", Peer::kBoardSocket, Answer::kCp437, false,
       "80x25/cursor,cp437:answer"},
      {"a board's socket, no answer", Peer::kBoardSocket, Answer::kNone, false,
       "80x24/none,cp437:unanswered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log());
    auto door = start(c.peer);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(door->readUntil(kQuestion)) << printable(door->output());
    const std::string asked = withoutTelnet(door->output());
    // The board's socket tells no size: the size question went out in the same breath.
    const bool sizeAsked = c.peer == Peer::kBoardSocket;
    EXPECT_EQ(countOf(asked, "\x1b[6n"), sizeAsked ? 2 : 1) << printable(asked);
    if (c.answer == Answer::kUtf8) {
      VtScreen terminal(25, 80);
      terminal.feed(asked);
      ASSERT_TRUE(door->send(terminal.takeAnswers()));
    } else if (c.answer == Answer::kCp437) {
      ASSERT_TRUE(door->send(std::string(sizeAsked ? "\x1b[25;80R" : "") + "\x1b[1;3R"));
    }
    ASSERT_TRUE(door->readUntil("\x1b[5;31H", kHangGuard, 2)) << printable(door->output());
    ASSERT_TRUE(door->send(std::string("\r\0", 2)));
    const auto end = door->waitExit();
    ASSERT_TRUE(end && end->code == 0);

    const std::string out = withoutTelnet(door->output());
    const std::string drawn = out.substr(out.find(kQuestion) + kQuestion.size());
    EXPECT_EQ(countOf(drawn, kUtf8Block), c.utf8 ? 1 : 0) << printable(drawn.substr(0, 200));
    EXPECT_EQ(countOf(drawn, "\xdb"), c.utf8 ? 0 : 1) << printable(drawn.substr(0, 200));
    EXPECT_EQ(countOf(out, "\x1b[6n"), sizeAsked ? 2 : 1) << "asked once, in one wait";
    const std::string line = slurp(log());
    EXPECT_NE(line.find(" screen=" + c.learnt + "\n"), std::string::npos) << line;
    // Nothing of the question stays: the banner's clear takes it.
    VtScreen screen(25, 80);
    screen.feed(out);
    EXPECT_EQ(screen.rowText(1), kBannerText);
  }
}

// The question is put only where the door has the client to itself and the name leaves the
// answer open: never through a board that relays, never to a name that settles it, never when
// --charset did, never to a caller without ANSI.
TEST_F(CharsetQuestion, IsNotPutWhereSomethingElseSettlesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool socket;  // else a board's pty
  };
  const std::string stdioDrop = dir_.write("door32.sys", kTestBoardDoor32.text()).string();
  const std::string socketDrop =
      dir_.write("mystic.sys", kMysticDoor32.text()).string();
  const Case cases[] = {
      {"a stdio board's pty", {"-D", stdioDrop}, false},
      {"--charset given", {"--charset", "cp437", "-D", socketDrop}, true},
      {"a caller without ANSI", {"--graphics", "plain", "-D", socketDrop}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = c.args;
    s.args.insert(s.args.end(), {"1", "0", "5"});
    auto door = c.socket ? DoorProcess::withInheritedSocket(std::move(s), kHandle)
                         : DoorProcess::onPty(std::move(s));
    ASSERT_TRUE(door->readUntil("A joke.")) << printable(door->output());
    ASSERT_TRUE(door->send("\r"));
    ASSERT_TRUE(door->waitExit());
    EXPECT_EQ(door->output().find("\xc3\xa9"), std::string::npos) << printable(door->output());
  }
}

}  // namespace
}  // namespace gag::test
