// Jokes in many scripts through the real door on an 80x25 pty, read back from a real terminal
// emulator (libvterm, which knows widths): every row as the file has it, in NFC, where centring
// by columns puts it, and legacy code-page files read with --joke-charset the same.
#include <gtest/gtest.h>

#include <algorithm>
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

// The columns libvterm itself gives `text` written from column 1.
int drawnColumns(const std::string& text) {
  VtScreen alone(3, 200);
  alone.feed(text);
  return alone.cursor().column - 1;
}

// `text` less the format characters that draw nothing (U+200B to U+200F, bidi controls, U+2060,
// U+FEFF), which a terminal may or may not keep in a cell.
std::string visible(const std::string& text) {
  std::string out;
  forEachCluster(text, [&](std::u32string_view cluster) {
    for (const char32_t c : cluster) {
      const bool format = (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
                          (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
      if (!format) out += utf8Of(c);
    }
  });
  return out;
}

// Lines whose clusters are not one column a code point: format characters of no width, scripts
// whose signs take a column after their letter, emoji sequences. libvterm counts as most
// terminals do (wcwidth for each code point), and each row must be centred by what it drew and
// never wrap.
TEST(UnicodeScreen, ZeroWidthAndSpacingMarksAndEmojiSequencesAreCentredAsDrawn) {
  std::string seventyTwo;  // 72 letters with 11 zero-width spaces among them: one row
  for (int i = 0; i < 12; ++i) seventyTwo += std::string(6, static_cast<char>('a' + i)) + (i < 11 ? "\u200b" : "");
  const std::string hindi = "\u0939\u093f\u0928\u094d\u0926\u0940 \u092e\u0947\u0902 \u090f\u0915 "
                            "\u091a\u0941\u091f\u0915\u0941\u0932\u093e: \u092a\u094d\u0930\u094b\u0917"
                            "\u094d\u0930\u093e\u092e\u0930 \u0915\u094b \u0905\u0901\u0927\u0947\u0930"
                            "\u093e \u0915\u094d\u092f\u094b\u0902 \u092a\u0938\u0902\u0926 \u0939\u0948?";
  const std::vector<std::string> lines = {
      "ab\u200bcd \u2060wj\ufeff \u200elrm\u200f ok",
      "\u202eRLO\u202c and \u2067RLI\u2069 isolates",
      seventyTwo,
      hindi,
      "\u0e17\u0e33\u0e44\u0e21\u0e42\u0e1b\u0e23\u0e41\u0e01\u0e23\u0e21 \u0e19\u0e49\u0e33 "
      "\u0e02\u0e33 \u0e04\u0e27\u0e32\u0e21\u0e21\u0e37\u0e14",
      "\uff76\uff9e\uff77\uff9e \uff8a\uff9f",
      "family \U0001F468\u200d\U0001F469\u200d\U0001F467 thumb \U0001F44D\U0001F3FD heart \u2764\ufe0f",
      hindi + " " + hindi + " " + hindi,  // more than a row: cut into pieces that each fit
  };
  std::string file = "_\n";
  for (const std::string& line : lines) file += line + "\n";
  file += "_\n";
  const std::size_t rows = lines.size() + 1;  // the last line takes two
  VtScreen screen(25, 80);
  screen.feed(runOnPty(file, {"--charset", "utf8"}, rows));
  EXPECT_EQ(screen.scrolledRows(), 0);
  std::string lastShown;
  for (std::size_t i = 0; i < rows; ++i) {
    const int row = static_cast<int>(i) + 2;
    int first = 0;
    const std::string seen = screen.rowGlyphs(row, &first, 2);
    if (i + 1 < lines.size()) {
      EXPECT_EQ(visible(seen), visible(lines[i])) << "row " << row;
    } else {
      lastShown += seen;
    }
    const int drawn = drawnColumns(seen);
    EXPECT_LE(first + drawn - 1, 78) << "row " << row << " runs to the screen's edge";
    const int want = 40 - (drawn + 1) / 2 + 1;
    EXPECT_LE(std::abs(first - want), 1) << "row " << row << " starts at " << first << ", "
                                          << drawn << " columns drawn";
  }
  // The long line's pieces, end to end, are the line: nothing lost at a cut but the blanks that
  // end a row.
  const auto letters = [](const std::string& text) {
    std::string out = visible(text);
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
  };
  EXPECT_EQ(letters(lastShown), letters(lines.back()));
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

// A CP437 caller: each line as CP437 shows it (the letter keeping the most marks, else the base
// letter, stand-ins of several characters, one '?' an emoji sequence), centred by the columns it takes once encoded. The screen is fed the
// CP437 bytes as a CP437 terminal reads them.
TEST(UnicodeScreen, ACp437CallerGetsTheNearestCentredAsSent) {
  const std::string file =
      "_\n"
      "\xc5\x93uvre compl\xc3\xa8te\xe2\x80\xa6 \xe2\x80\x9cvoil\xc3\xa0\xe2\x80\x9d\n"  // œuvre complète… “voilà”
      "\xc6\xa1n tr\xc6\xb0\xe1\xbb\x9dng \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9 \xd0\x94\xd0\xb0\n"  // ơn trường 👨‍👩 Да
      "a \xe2\x89\xa0 b, a <\xcc\xb8 b\n"  // a ≠ b, a ≮ b (the second decomposed)
      "_\n";
  const std::string sent = runOnPty(file, {"--charset", "cp437"}, 3);
  std::string asUtf8;
  appendCp437AsUtf8(asUtf8, sent);
  // ờ is ò there: of its two marks CP437 has the grave, and the horn nowhere.
  expectRows(asUtf8, {"oeuvre compl\xc3\xa8te... \"voil\xc3\xa0\"", "on tru\xc3\xb2ng ? ??",
                      "a != b, a !< b"});
}

}  // namespace
}  // namespace gag::test
