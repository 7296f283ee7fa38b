// Jokes in many scripts through the real door on an 80x25 pty, read back from a real terminal
// emulator (libvterm, which knows widths): every row as the file has it, in NFC, where centring
// by columns puts it, and legacy code-page files read with --joke-charset the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "door_process.h"
#include "text_checks.h"
#include "vterm_screen.h"
#include "wire/charset.h"
#include "wire/terminal_text.h"

namespace gag::test {
namespace {

const std::string kWide50 = [] {
  std::string s;
  for (int i = 0; i < 50; ++i) s += "\xe6\xbc\xa2";  // 漢, two columns each: 100 columns
  return s;
}();

// Each line of the joke as written, and what the screen must show of it (NFC, pieces).
struct Line {
  std::string written;
  std::vector<std::string> shown;
};

const std::vector<Line> kLines = {
    {"Сегодня учёные доказали: смех продлевает жизнь.", {}},
    {"Γιατί ο σκελετός δεν πήγε στο πάρτι;", {}},
    {"Zażółć gęślą jaźń, powiedział programista.", {}},
    {"Příliš žluťoučký kůň úpěl ďábelské ódy.", {}},
    {"程序员为什么分不清万圣节和圣诞节？", {}},
    {"プログラマーはなぜ暗い所が好き？", {}},
    {"Die Sekreta\xcc\x88rin sagt: e\xcc\x81te\xcc\x81!", {"Die Sekretärin sagt: été!"}},
    {"q\xcc\x83 and n\xcc\x83 and a\xcc\x8b", {"q\xcc\x83 and ñ and a\xcc\x8b"}},
    {"emoji \xf0\x9f\x98\x80 ok", {}},
    {kWide50, {kWide50.substr(0, 38 * 3), kWide50.substr(38 * 3)}},
};

// Runs the door on joke 1 of `file` until its animation starts under the `pieces` rows.
std::string runOnPty(const std::string& file, const std::vector<std::string>& options,
                     std::size_t pieces) {
  const TempDir dir;
  dir.write("zrb-joke.txt", file);
  DoorSpawn spawn;
  spawn.args = options;
  spawn.args.insert(spawn.args.end(), {"--dir", dir.path().string(), "1", "0", "0"});
  auto door = DoorProcess::onPty(spawn);
  const std::string frameAt = "\x1b[" + std::to_string(pieces + 4) + ";31H";
  EXPECT_TRUE(door->readUntil(frameAt)) << printable(door->output());
  EXPECT_TRUE(door->send("\r"));
  const auto end = door->waitExit();
  EXPECT_TRUE(end && end->code == 0);
  return door->output();
}

// Checks rows 2 and on of what the door sent against `pieces`, each centred by its columns.
void expectRows(const std::string& output, const std::vector<std::string>& pieces) {
  VtScreen screen(25, 80);
  screen.feed(output);
  const TerminalCharset utf8{true, CodePage::kCp437};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    int first = 0;
    const std::string seen = screen.rowGlyphs(row, &first, 2);  // the block stands in column 1
    EXPECT_EQ(seen, pieces[i]) << "row " << row;
    // Centred with the line end counted, as every piece is.
    const int columns = textColumns(utf8, pieces[i]) + 1;
    const int want = 40 - columns / 2 + 1;
    EXPECT_LE(std::abs(first - want), 1) << "row " << row << " starts at " << first;
  }
}

TEST(UnicodeScreen, EveryScriptReachesAUtf8TerminalAsWrittenAndCentred) {
  std::string file = "_\n";
  std::vector<std::string> pieces;
  for (const Line& line : kLines) {
    file += line.written + "\n";
    if (line.shown.empty()) {
      pieces.push_back(line.written);
    } else {
      pieces.insert(pieces.end(), line.shown.begin(), line.shown.end());
    }
  }
  file += "_\nnext joke\n";
  expectRows(runOnPty(file, {"--charset", "utf8"}, pieces.size()), pieces);
}

// The same joke in the code pages of old DOS and Windows boards, read by name.
TEST(UnicodeScreen, LegacyCodePagesReachAUtf8TerminalAsWritten) {
  struct Case {
    const char* charset;
    std::string bytes;  // the joke line in that code page
    std::string shown;  // UTF-8
  };
  const Case cases[] = {
      {"cp866", "\x8f\xe0\xa8\xa2\xa5\xe2, \xac\xa8\xe0!", "Привет, мир!"},
      {"koi8-r", "\xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2!", "Привет, мир!"},
      {"windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!", "Привет, мир!"},
      {"iso-8859-2", "Za\xbf\xf3\xb3\xe6 g\xea\xb6l\xb1 ja\xbc\xf1", "Zażółć gęślą jaźń"},
      {"cp850", "Se\xa4or, \x87" "a va? \x8e\x99\x9a", "Señor, ça va? ÄÖÜ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    const std::string file = "_\n" + c.bytes + "\r\n";
    expectRows(runOnPty(file, {"--charset", "utf8", "--joke-charset", c.charset}, 1), {c.shown});
  }
}

// A CP437 caller: each line as CP437 shows it (base letters, stand-ins of several characters, one
// '?' an emoji sequence), centred by the columns it takes once encoded. The screen is fed the
// CP437 bytes as a CP437 terminal reads them.
TEST(UnicodeScreen, ACp437CallerGetsTheNearestCentredAsSent) {
  const std::string file =
      "_\n"
      "\xc5\x93uvre compl\xc3\xa8te\xe2\x80\xa6 \xe2\x80\x9cvoil\xc3\xa0\xe2\x80\x9d\n"  // œuvre complète… “voilà”
      "\xc6\xa1n tr\xc6\xb0\xe1\xbb\x9dng \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9 \xd0\x94\xd0\xb0\n"  // ơn trường 👨‍👩 Да
      "_\n";
  const std::string sent = runOnPty(file, {"--charset", "cp437"}, 2);
  std::string asUtf8;
  appendCp437AsUtf8(asUtf8, sent);
  expectRows(asUtf8, {"oeuvre compl\xc3\xa8te... \"voil\xc3\xa0\"", "on truong ? ??"});
}

}  // namespace
}  // namespace gag::test
