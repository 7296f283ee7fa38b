// cast-frames: plays an asciicast recording of the door into an emulated
// 80x25 terminal (libvterm) and writes the screen after each output event as
// a CP437 ANSI file that ansilove can draw, plus frames.txt: one line per
// event, "NAME CENTISECONDS", how long the screen stayed so.
//
//   cast-frames RECORDING.cast OUTDIR
//
// Built by tools/make-pictures; not part of the door.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vterm_screen.h"
#include "wire/charset.h"

namespace {

using gag::test::ScreenCell;
using gag::test::VtScreen;

// What a character was before the door's CP437 became UTF-8, for ansilove's PC font.
unsigned char cp437Of(char32_t c, const std::map<std::string, unsigned char>& table) {
  if (c >= 0x20 && c < 0x7f) return static_cast<unsigned char>(c);
  const auto found = table.find(gag::test::utf8Of(c));
  return found != table.end() ? found->second : static_cast<unsigned char>('?');
}

// The screen as ANSI: each row placed with its own cursor move, so nothing
// depends on where ansilove wraps, and every cell written so all 25 rows show.
std::string snapshot(const VtScreen& screen, const std::map<std::string, unsigned char>& table) {
  std::string out;
  std::string pen;
  for (int row = 1; row <= screen.rows(); ++row) {
    out += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 1; column <= screen.columns(); ++column) {
      const ScreenCell c = screen.cell(row, column);
      // The PC's colours: bold is the bright half of the palette; default is grey on black.
      int fg = c.fg < 0 ? 7 : c.fg;
      const bool bright = c.bold || fg >= 8;
      fg %= 8;
      const int bg = (c.bg < 0 ? 0 : c.bg) % 8;
      std::string want = "\x1b[0;";
      if (bright) want += "1;";
      want += std::to_string(30 + fg) + ";" + std::to_string(40 + bg) + "m";
      if (want != pen) out += pen = want;
      out += static_cast<char>(cp437Of(c.ch, table));
    }
  }
  return out + "\x1b[0m";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RECORDING.cast OUTDIR\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<gag::test::CastEvent> events;
  if (!in || !gag::test::readCastEvents(all.str(), &events) || events.empty()) {
    std::fprintf(stderr, "%s: %s is not an asciicast v2 recording with output\n", argv[0], argv[1]);
    return 1;
  }
  std::map<std::string, unsigned char> table;
  for (int byte = 0x80; byte <= 0xff; ++byte) {
    table[std::string(gag::cp437ToUtf8(static_cast<unsigned char>(byte)))] =
        static_cast<unsigned char>(byte);
  }

  const std::string dir = argv[2];
  std::ofstream list(dir + "/frames.txt");
  VtScreen screen;
  for (size_t i = 0; i < events.size(); ++i) {
    screen.feed(events[i].text);
    char name[24];
    std::snprintf(name, sizeof name, "%04zu", i);
    std::ofstream(dir + "/" + name + ".ans", std::ios::binary) << snapshot(screen, table);
    // Whole centiseconds, rounded down: a pause is never shorter than asked, so small delays
    // in the recorded run do not change the picture's timing.
    const double shown = i + 1 < events.size() ? events[i + 1].seconds - events[i].seconds : 1.0;
    list << name << ' ' << static_cast<long>(shown * 100 + 1e-6) << '\n';
  }
  return list ? 0 : 1;
}
