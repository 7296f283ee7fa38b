// A one-door board's caller whose joke holds clusters terminals draw differently (a Hindi
// vowel sign, an emoji family): the door asks the client's own terminal how wide they are,
// before it clears the screen, and centres by the answer. The peers answer as a terminal that
// adds up each code point would (libvterm itself, reading the door's bytes) and as one that draws
// each cluster as one glyph.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "door_process.h"
#include "loopback.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

const std::string kVowelSign = "\xe0\xa4\x95\xe0\xa4\xbf";                               // कि
const std::string kFamily = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";  // 👨‍👩‍👧
const std::string kAskCursor = "\x1b[6n";
const std::string kDoTtype = "\xff\xfd\x18";
const std::string kTtypeSend = "\xff\xfa\x18\x01\xff\xf0";

// The bytes a client's terminal gets of what the door sent: telnet's commands taken out.
std::string terminalBytes(const std::string& sent) {
  std::string out;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] != '\xff') {
      out += sent[i];
    } else if (i + 1 < sent.size() && sent[i + 1] == '\xff') {
      out += sent[++i];
    } else if (i + 1 < sent.size() && sent[i + 1] == '\xfa') {
      i = sent.find("\xff\xf0", i);  // a subnegotiation, to its end
      if (i == std::string::npos) break;
      ++i;
    } else {
      i += 2;  // WILL, WONT, DO or DONT and its option
    }
  }
  return out;
}

// Whether `out` moves to `at` and, after the colours of the fade's first step (which a terminal
// known by name gets spelt out), writes `text` there.
bool drawnAt(const std::string& out, const std::string& at, const std::string& text) {
  for (std::size_t found = out.find(at); found != std::string::npos;
       found = out.find(at, found + 1)) {
    std::size_t i = found + at.size();
    while (out.compare(i, 2, "\x1b[") == 0) {
      const std::size_t end = out.find('m', i);
      if (end == std::string::npos) return false;
      i = end + 1;
    }
    if (out.compare(i, text.size(), text) == 0) return true;
  }
  return false;
}

class TerminalColumnsTest : public ::testing::Test {
 protected:
  // The door on a telnet connection whose client has an 80x24 window and names `type`.
  std::unique_ptr<DoorProcess> call(const std::string& joke, const std::string& type) {
    dir_.write("zrb-joke.txt", "_____\n" + joke + "\n");
    UniqueFd client = listener_.connect();
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--telnet", "1", "0", "50"};
    UniqueFd connection = listener_.accept();
    s.fds[0] = s.fds[1] = connection.get();
    auto door = DoorProcess::start(std::move(s), std::move(client));
    EXPECT_TRUE(door->readUntil(kDoTtype)) << printable(door->output());
    EXPECT_TRUE(door->send("\xff\xfb\x1f\xff\xfa\x1f" + std::string{'\0', 80, '\0', 24} +
                           "\xff\xf0\xff\xfb\x18"));
    EXPECT_TRUE(door->readUntil(kTtypeSend)) << printable(door->output());
    EXPECT_TRUE(door->send("\xff\xfa\x18" + std::string(1, '\0') + type + "\xff\xf0"));
    return door;
  }

  // Waits for the animation under a joke of `rows` rows, then ends the run with Enter.
  static void finish(DoorProcess& door, int rows = 1) {
    ASSERT_TRUE(door.readUntil("\x1b[" + std::to_string(rows + 4) + ";31H"))
        << printable(door.output());
    ASSERT_TRUE(door.send(std::string("\r\0", 2)));
    ASSERT_TRUE(door.waitExit());
  }

  TempDir dir_;
  LoopbackListener listener_;
};

// Each way of answering: the door asks once for each kind, in front of the clear, and the joke's
// rows start where the answers put them.
TEST_F(TerminalColumnsTest, TheClientsAnswerSaysWhereTheJokeGoes) {
  struct Case {
    const char* name;
    std::string answers;  // to the two questions, the vowel sign's then the family's
    const char* signRow;  // where the row of vowel signs starts
    const char* familyRow;
  };
  // "कि कि कि": 8 columns each code point its own, 5 as glyphs, 9 and 6 with its line end;
  // "family 👨‍👩‍👧 ok": 16 and 12, 17 and 13.
  const Case cases[] = {
      {"code point by code point", "\x1b[1;3R\x1b[1;7R", "\x1b[2;37H", "\x1b[3;33H"},
      {"one glyph a cluster", "\x1b[1;2R\x1b[1;3R", "\x1b[2;38H", "\x1b[3;35H"},
      {"glyphs for emoji only", "\x1b[1;3R\x1b[1;3R", "\x1b[2;37H", "\x1b[3;35H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto door = call(kVowelSign + " " + kVowelSign + " " + kVowelSign + "\nfamily " + kFamily +
                         " ok",
                     "XTERM-256COLOR");
    ASSERT_TRUE(door->readUntil(kAskCursor, kHangGuard, 2)) << printable(door->output());
    const std::string asked = door->output();
    EXPECT_NE(asked.find("\r" + kVowelSign + kAskCursor + "\r" + kFamily + kAskCursor),
              std::string::npos)
        << printable(asked);
    ASSERT_TRUE(door->send(c.answers));
    finish(*door, 2);
    const std::string& out = door->output();
    EXPECT_LT(out.find(kAskCursor), out.find("\x1b[H\x1b[2J")) << "asked after the clear";
    EXPECT_EQ(countOf(out, kAskCursor), 2) << printable(out);
    EXPECT_TRUE(drawnAt(out, c.signRow, kVowelSign)) << printable(out);
    EXPECT_TRUE(drawnAt(out, c.familyRow, "family")) << printable(out);
  }
}

// A client named only "ANSI" is first asked whether it takes UTF-8; the cluster's question
// follows in what is left of the wait, and each answer is paired with its own question.
TEST_F(TerminalColumnsTest, TheQuestionFollowsTheCharsetQuestion) {
  auto door = call("family " + kFamily + " ok", "ANSI");
  ASSERT_TRUE(door->readUntil("\xc3\xa9" + kAskCursor)) << printable(door->output());
  ASSERT_TRUE(door->send("\x1b[1;2R"));  // one column: UTF-8
  ASSERT_TRUE(door->readUntil("\r" + kFamily + kAskCursor)) << printable(door->output());
  ASSERT_TRUE(door->send("\x1b[1;3R"));  // the family as one glyph
  finish(*door);
  EXPECT_NE(door->output().find("\x1b[2;35H\x1b[1m\x1b[1;30mfamily"), std::string::npos)
      << printable(door->output());
}

// Twenty families are 120 columns each code point its own, two rows; 40 as glyphs, one row.
TEST_F(TerminalColumnsTest, TheClientsAnswerSaysWhereALongLineIsCut) {
  std::string families;
  for (int i = 0; i < 20; ++i) families += kFamily;
  for (const auto& [answer, rows] : {std::pair{"\x1b[1;7R", 2}, std::pair{"\x1b[1;3R", 1}}) {
    SCOPED_TRACE(rows);
    auto door = call(families, "XTERM");
    ASSERT_TRUE(door->readUntil(kAskCursor)) << printable(door->output());
    ASSERT_TRUE(door->send(answer));
    finish(*door, rows);
    const std::string& out = door->output();
    EXPECT_EQ(countOf(out, "\x1b[3;") > 0, rows == 2) << printable(out);
  }
}

// libvterm as the client's terminal: it answers the questions itself, and every row is centred
// by what it drew.
TEST_F(TerminalColumnsTest, ATerminalThatAnswersItselfGetsItsRowsCentred) {
  const std::vector<std::string> rows = {
      "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80 "
      "\xe0\xa4\xae\xe0\xa5\x87\xe0\xa4\x82 \xe0\xa4\x8f\xe0\xa4\x95 \xe0\xa4\x9a\xe0\xa5\x81"
      "\xe0\xa4\x9f\xe0\xa4\x95\xe0\xa5\x81\xe0\xa4\xb2\xe0\xa4\xbe",  // हिन्दी में एक चुटकुला
      "family " + kFamily + " thumb \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd",
  };
  auto door = call(rows[0] + "\n" + rows[1], "XTERM");
  ASSERT_TRUE(door->readUntil(kAskCursor, kHangGuard, 3)) << printable(door->output());
  VtScreen screen(24, 80);
  screen.feed(terminalBytes(door->output()));
  const std::string answers = screen.takeAnswers();
  ASSERT_EQ(countOf(answers, "R"), 3) << printable(answers);
  ASSERT_TRUE(door->send(answers));
  finish(*door, 2);
  VtScreen shown(24, 80);
  shown.feed(terminalBytes(door->output()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    int first = 0;
    EXPECT_EQ(shown.rowGlyphs(row, &first, 2), rows[i]);
    VtScreen alone(3, 200);
    alone.feed(rows[i] + "\n");
    const int drawn = alone.cursor().column - 1;
    EXPECT_LE(std::abs(first - (40 - (drawn + 1) / 2 + 1)), 1) << "row " << row << " at " << first;
  }
  for (int row = 1; row <= 24; ++row) {
    int first = 0;
    if (row == 3) continue;
    EXPECT_EQ(shown.rowGlyphs(row, &first).find(kFamily), std::string::npos)
        << "the question left on row " << row;
  }
}

// Where nothing need be asked, or nobody would answer for the client's own terminal, nothing is.
TEST_F(TerminalColumnsTest, NothingIsAskedWithoutACause) {
  struct Case {
    const char* name;
    std::string joke;
    std::string type;
  };
  const Case cases[] = {
      {"every terminal agrees", "caf\xc3\xa9, \xe4\xb8\xad\xe6\x96\x87, a flag \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", "XTERM"},
      {"a CP437 caller counts bytes", "family " + kFamily, "SyncTERM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto door = call(c.joke, c.type);
    finish(*door);
    EXPECT_EQ(countOf(door->output(), kAskCursor), 0) << printable(door->output());
  }
}

// A client that never answers costs the run no more than the screen questions' wait, and the
// joke is laid out as most terminals would.
TEST_F(TerminalColumnsTest, AClientThatNeverAnswersGetsTheCommonCount) {
  auto door = call("family " + kFamily + " ok", "XTERM");
  finish(*door);
  const std::string& out = door->output();
  EXPECT_EQ(countOf(out, kAskCursor), 1);
  EXPECT_TRUE(drawnAt(out, "\x1b[2;33H", "family")) << printable(out);
}

}  // namespace
}  // namespace gag::test
