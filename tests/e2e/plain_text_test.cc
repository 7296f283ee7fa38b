// Callers whose terminal takes no ANSI: every drop-file format can say so, and such a caller
// gets text alone, laid out with blanks and line ends: the banner's words, the joke centred,
// and the animation's words once. A screen reader reads each of them once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_process.h"
#include "drop_file_text.h"
#include "temp_dir.h"
#include "text_checks.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

const std::string kJokeFile = "_____\nA joke.\n";
const std::string kBannerText =
    "Zorbin (TM)  Gag-spinner V1.0                          Version Rel. 07/02/96";
const std::string kStill = "DiZ THE ENTER";

class PlainText : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("zrb-joke.txt", kJokeFile); }

  DoorSpawn spawn(const std::string& fileName, const std::string& content,
                  std::vector<std::string> more = {}) const {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"-D", dir_.write(fileName, content).string(), "--log", log().string()};
    s.args.insert(s.args.end(), more.begin(), more.end());
    s.args.insert(s.args.end(), {"1", "0", "20"});
    return s;
  }
  std::filesystem::path log() const { return dir_.path() / "door.log"; }

  // A run on a board's socket until `shown` (the still line), ended by Enter: what the caller
  // got.
  std::string runToEnter(DoorSpawn s, const std::string& shown = kStill) {
    std::filesystem::remove(log());
    auto door = DoorProcess::onSocketPair(std::move(s));
    EXPECT_TRUE(door->readUntil(shown)) << printable(lastBytes(door->output(), 400))
                                        << door->stderrText();
    door->readFor(Ms{60});  // three frames' pauses: nothing more comes
    EXPECT_TRUE(door->send("\r"));
    const auto end = door->waitExit();
    EXPECT_TRUE(end && end->code == 0);
    return door->output();
  }

  TempDir dir_;
};

// What a terminal without ANSI shows and what a reader hears: text only, CR LF line ends.
void expectPlainScreen(const std::string& out) {
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << printable(out);
  EXPECT_EQ(out.find('\x0c'), std::string::npos) << printable(out);
  for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
    EXPECT_TRUE(at > 0 && out[at - 1] == '\r') << "a bare LF at " << at << ": " << printable(out);
  }
  EXPECT_EQ(countOf(out, kStill), 1) << printable(out);
  VtScreen screen;
  screen.feed(out);
  // Row 1 is the board's own last line; the door's page starts on the next.
  int column = 0;
  EXPECT_EQ(screen.rowGlyphs(2, &column), kBannerText);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(screen.rowGlyphs(3, &column), "A joke.");
  EXPECT_EQ(column, 37) << "centred as on an ANSI screen";
  EXPECT_EQ(screen.rowGlyphs(4, &column), "");
  EXPECT_EQ(screen.rowGlyphs(5, &column), "");
  EXPECT_EQ(screen.rowGlyphs(6, &column), kStill);
  EXPECT_EQ(column, 32) << "where the animation spells it";
  EXPECT_EQ(screen.cursor(), (ScreenPos{7, 1})) << "the board goes on below";
}

// Every format's "no ANSI", as its board writes it.
TEST_F(PlainText, EachDropFileFormatsNoAnsiGivesPlainText) {
  struct Case {
    const char* fileName;
    std::string content;
  };
  const Case cases[] = {
      {"door32.sys", kTestBoardDoor32.text({{10, "0"}})},
      {"door.sys", kGapDoorSys.text({{20, "NG"}})},
      {"dorinfo1.def", kMagickaDorinfo.text({{10, "0"}})},
      {"chain.txt", kWwivChainTxt.text({{14, "0"}})},
      {"callinfo.bbs", kSynchronetCallinfo.text({{6, "MONO"}})},
      {"sfdoors.dat", kSynchronetSfdoors.text({{10, "FALSE"}})},
      {"exitinfo.bbs", exitinfoBbs(2363, "Jane Caller", 38400, false, 45)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    expectPlainScreen(runToEnter(spawn(c.fileName, c.content)));
    const std::string line = slurp(log());
    EXPECT_NE(line.find(" end=enter"), std::string::npos) << line;
    EXPECT_NE(line.find(" graphics=plain"), std::string::npos) << line;
  }
}

// --graphics overrides the drop file either way; auto is the drop file's word.
TEST_F(PlainText, GraphicsOptionOverridesTheDropFile) {
  const std::string ansiCaller = kTestBoardDoor32.text();
  const std::string plainCaller = kTestBoardDoor32.text({{10, "0"}});
  expectPlainScreen(runToEnter(spawn("door32.sys", ansiCaller, {"--graphics", "plain"})));
  for (const auto& [drop, more] :
       {std::pair{plainCaller, std::vector<std::string>{"--graphics", "ansi"}},
        std::pair{ansiCaller, std::vector<std::string>{"--graphics", "auto"}}}) {
    const std::string out = runToEnter(spawn("door32.sys", drop, more), kFrameAt);
    EXPECT_EQ(out.find(kStill), std::string::npos) << printable(lastBytes(out, 400));
    EXPECT_EQ(slurp(log()).find("graphics="), std::string::npos) << slurp(log());
  }
}

// Both limits end a plain caller's run with their notice as one more line of text.
TEST_F(PlainText, LimitNoticesArePlainLines) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string notice;
    bool drawn;  // the joke was shown before the notice
  };
  const Case cases[] = {
      {"time up at once", {"--time-limit", "0"}, "Your time is up: back to the board.", false},
      {"idle", {"--idle-limit", "1"}, "No key for too long: back to the board.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log());
    auto door = DoorProcess::onSocketPair(
        spawn("door32.sys", kTestBoardDoor32.text({{10, "0"}}), c.options));
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    const std::string out = door->output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << printable(out);
    const std::string before = c.drawn ? kStill + "\r\n" : std::string("\r\n");
    EXPECT_NE(out.find(before + c.notice + "\r\n"), std::string::npos) << printable(out);
  }
}

}  // namespace
}  // namespace gag::test
