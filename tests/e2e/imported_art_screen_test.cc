// Real drawings, tables and attributions from Debian's fortune files, imported
// by gagspinner-jokes and shown by the real door on a pty, the bytes played
// into an emulated terminal: the door centres each row on its own, and the
// rows of a drawing still start where the drawing puts them, so the columns
// between its lines keep their offsets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "door_process.h"
#include "needed_tools.h"
#include "text_checks.h"
#include "vterm_screen.h"

namespace gag::test {
namespace {

namespace fs = std::filesystem;

// One cookie of a fortune file of Debian's fortunes package (a fixed file of a fixed package),
// and the lines of it (from 0) that must stay aligned with each other.
struct ArtCase {
  const char* name;
  const char* file;
  int cookie;  // from 1, as strfile counts them
  int firstLine;
  int lastLine;
};
void PrintTo(const ArtCase& c, std::ostream* os) { *os << c.name; }

// Cookie `number` of `file`, its tabs expanded to stops of 8 and its trailing blanks gone, as
// a terminal shows the file.
std::vector<std::string> cookieOf(const fs::path& file, int number) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  int at = 1;
  for (std::string line; std::getline(in, line);) {
    if (line == "%") {
      if (at++ == number) break;
      continue;
    }
    if (at != number) continue;
    std::string shown;
    for (const char c : line) {
      if (c == '\t') {
        shown.append(8 - shown.size() % 8, ' ');
      } else {
        shown += c;
      }
    }
    shown.erase(shown.find_last_not_of(' ') + 1);
    lines.push_back(shown);
  }
  return lines;
}

class ImportedArtScreen : public ::testing::TestWithParam<ArtCase> {};

TEST_P(ImportedArtScreen, EveryRowOfTheBlockStartsWhereTheDrawingPutsIt) {
  const ArtCase& c = GetParam();
  const fs::path source = fs::path("/usr/share/games/fortunes") / c.file;
  GAG_NEED_TOOL(fs::is_regular_file(source), source << " (Debian package fortunes)");
  const std::vector<std::string> cookie = cookieOf(source, c.cookie);
  ASSERT_GT(static_cast<int>(cookie.size()), c.lastLine);

  const TempDir dir;
  std::string one;
  for (const std::string& line : cookie) one += line + "\n";
  dir.write("cookie", one + "%\n");
  DoorSpawn tool;
  tool.program = GAG_JOKES_BINARY;
  tool.args = {"import", "cookie"};
  tool.workDir = dir.path();
  auto import = DoorProcess::start(tool, UniqueFd());
  ASSERT_TRUE(import->waitExit(Ms{30000}));
  ASSERT_NE(import->stderrText().find(" 1 joke written"), std::string::npos)
      << import->stderrText();
  dir.write("zrb-joke.txt", import->stdoutText());
  const int rows = static_cast<int>(cookie.size());

  DoorSpawn door;
  door.workDir = dir.path();
  door.args = {"--charset", "utf8", "1", "0", "5"};
  auto run = DoorProcess::onPty(door);
  const std::string frameAt = "\x1b[" + std::to_string(std::min(rows + 4, 25)) + ";31H";
  ASSERT_TRUE(run->readUntil(frameAt)) << printable(lastBytes(run->output(), 300));
  VtScreen screen;
  screen.feed(run->output());

  // Row 2 holds the cookie's first line, row 2 + k its line k: a drawing is never re-wrapped.
  int offset = -1;
  for (int k = c.firstLine; k <= c.lastLine; ++k) {
    const std::string& line = cookie[static_cast<std::size_t>(k)];
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    const std::string shown = screen.rowText(2 + k);
    const std::size_t at = shown.find(line.substr(indent));
    ASSERT_NE(at, std::string::npos) << "line " << k << " '" << line << "' on row " << 2 + k
                                     << ": '" << shown << "'";
    // Columns, not bytes: row 2 starts with the banner's block, three bytes of UTF-8.
    int column = 0;
    for (std::size_t b = 0; b < at; ++b) column += (shown[b] & 0xc0) != 0x80 ? 1 : 0;
    const int lineOffset = column - static_cast<int>(indent);
    if (offset < 0) offset = lineOffset;
    EXPECT_EQ(lineOffset, offset) << "line " << k << " '" << line << "' moved against line "
                                  << c.firstLine << ": '" << shown << "'";
  }
  ASSERT_TRUE(run->send("\r"));
  const auto end = run->waitExit();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    DebianFortunes, ImportedArtScreen,
    ::testing::Values(ArtCase{"MonsterFace", "ascii-art", 1, 0, 8},
                      ArtCase{"FrobtechLogo", "ascii-art", 2, 0, 20},
                      ArtCase{"Dragon", "ascii-art", 6, 0, 15},
                      ArtCase{"Mushroom", "ascii-art", 8, 0, 11},
                      ArtCase{"YouAreHere", "ascii-art", 10, 0, 7},
                      ArtCase{"TableOfRealNames", "art", 26, 0, 10},
                      ArtCase{"AttributionOfTwoLines", "art", 28, 1, 2}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gag::test
