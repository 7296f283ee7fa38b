// What the door prints for the sysop (the dry run, a refusal) names what a drop
// file, an option or the environment says: on the sysop's terminal none of it
// may act as a control, whatever board wrote it.
#include <gtest/gtest.h>

#include <string>

#include "door_process.h"
#include "drop_file_text.h"
#include "temp_dir.h"
#include "wire/unicode_text.h"

namespace gag::test {
namespace {

// An escape that retitles the terminal, one that clears it, and a carriage return that would
// start a forged line, with C1's CSI, a right-to-left override and a line separator.
const std::string kHostileName =
    "Ev\x1b]2;HACKED\x07il\x1b[2J\rgagspinner: forged\xc2\x9b" "31m\xe2\x80\xae\xe2\x80\xa8x";

// The first control in `text` (besides its line ends) as "U+XXXX at N", or empty: C0, DEL, C1,
// bidirectional controls and the line and paragraph separators, or a byte that is not UTF-8.
std::string firstControl(std::string_view text) {
  const std::size_t size = text.size();
  while (!text.empty()) {
    const Utf8Char c = readUtf8(text);
    const std::size_t at = size - text.size();
    if (c.status != Utf8Char::Status::kChar) {
      return "a byte that is not UTF-8 at " + std::to_string(at);
    }
    const char32_t p = c.codePoint;
    if ((p < 0x20 && p != '\n') || (p >= 0x7f && p <= 0x9f) || p == 0x2028 || p == 0x2029 ||
        (p >= 0x202a && p <= 0x202e) || (p >= 0x2066 && p <= 0x2069) || p == 0x200e ||
        p == 0x200f || p == 0x061c) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(p));
      return std::string(hex) + " at " + std::to_string(at);
    }
    text.remove_prefix(c.length);
  }
  return "";
}

struct DropCase {
  const char* format;
  const char* file;
  std::string text;
};

// Every board's drop file with the hostile name where the caller's name goes.
std::vector<DropCase> hostileDropFiles() {
  return {
      {"DOOR32.SYS", "door32.sys", kTestBoardDoor32.text({{6, kHostileName}, {7, kHostileName}})},
      {"DOOR.SYS", "DOOR.SYS", kGapDoorSys.text({{10, kHostileName}, {36, kHostileName}})},
      {"DORINFO1.DEF", "DORINFO1.DEF", kMagickaDorinfo.text({{7, kHostileName}, {8, "X"}})},
      {"CHAIN.TXT", "CHAIN.TXT", kWwivChainTxt.text({{2, kHostileName}, {3, kHostileName}})},
      {"CALLINFO.BBS", "CALLINFO.BBS", kSynchronetCallinfo.text({{1, kHostileName}})},
      {"SFDOORS.DAT", "SFDOORS.DAT", kSynchronetSfdoors.text({{2, kHostileName}})},
      // CP437 has no controls above 0x7f, but 0x9b is CSI to a terminal that takes 8-bit C1.
      {"EXITINFO.BBS", "EXITINFO.BBS", exitinfoBbs(2363, "Evil\x9b" "2J\x1b[2J", 38400, true, 45)},
  };
}

TEST(HostileText, ADropFilesNamesReachTheDryRunAsTextOnly) {
  for (const DropCase& c : hostileDropFiles()) {
    SCOPED_TRACE(c.format);
    const TempDir dir;
    dir.write("zrb-joke.txt", "_____\nOne.\n");
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"--explain", "-D", dir.write(c.file, c.text).string(), "1", "0", "50"};
    auto door = DoorProcess::start(std::move(s), UniqueFd());
    ASSERT_TRUE(door->waitExit());
    const std::string out = door->stdoutText();
    EXPECT_NE(out.find("Ev"), std::string::npos) << out;  // the name is there, as text
    EXPECT_EQ(firstControl(out), "") << out;
    EXPECT_EQ(firstControl(door->stderrText()), "") << door->stderrText();
  }
}

// A refusal quotes the line it refuses: as text, C1 controls and all.
TEST(HostileText, ARefusalQuotesWhatItRefusesAsTextOnly) {
  struct Case {
    const char* name;
    std::string file, text;
  };
  const Case cases[] = {
      {"DOOR32.SYS comm type", "door32.sys",
       kTestBoardDoor32.text({{1, "\xc2\x9b" "2J\xe2\x80\xae" "1"}})},
      {"DOOR.SYS time left", "DOOR.SYS",
       kGapDoorSys.text({{18, "\x1b]2;HACKED\x07"}, {19, "\xe2\x80\xa8" "9\xc2\x85"}})},
      {"CHAIN.TXT seconds", "CHAIN.TXT", kWwivChainTxt.text({{16, "\xc2\x9d" "0;HACKED\xc2\x9c"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    dir.write("zrb-joke.txt", "_____\nOne.\n");
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"-D", dir.write(c.file, c.text).string(), "1", "0", "50"};
    auto door = DoorProcess::start(std::move(s), UniqueFd());
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 2);
    EXPECT_TRUE(door->stderrText().starts_with("gagspinner: ")) << door->stderrText();
    EXPECT_EQ(firstControl(door->stderrText()), "") << door->stderrText();
  }
}

// gagspinner-jokes names the files it reads and quotes what they hold: as text.
TEST(HostileText, TheJokeToolShowsNamesAndContentsAsTextOnly) {
  const TempDir dir;
  const std::string name = "jokes\x1b]2;HACKED\x07.txt";
  dir.write(name, "_____\n" + kHostileName + "\n_____\n\x1b[2J\xc2\x9b" "0m\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", name}, {"stats", name}, {"check", name + ".missing"}}) {
    SCOPED_TRACE(args[0]);
    DoorSpawn s;
    s.program = GAG_JOKES_BINARY;
    s.workDir = dir.path();
    s.args = args;
    auto tool = DoorProcess::start(std::move(s), UniqueFd());
    ASSERT_TRUE(tool->waitExit());
    EXPECT_EQ(firstControl(tool->stdoutText()), "") << tool->stdoutText();
    EXPECT_EQ(firstControl(tool->stderrText()), "") << tool->stderrText();
  }
}

}  // namespace
}  // namespace gag::test
