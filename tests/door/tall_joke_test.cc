// A whole run of the door with jokes as tall as the screen and taller: nothing may make the
// caller's screen scroll, and a joke that fits is drawn as it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/display.h"
#include "door/entry.h"
#include "recording_host.h"

namespace gag {
namespace {

using test::RecordingHost;

std::string jokeOfLines(int lines) {
  std::string file = "heading\n_____\n";
  for (int i = 1; i <= lines; ++i) file += "Joke line " + std::to_string(i) + "\n";
  return file;
}

// A run that ends at the animation's second poll, on a screen of `rows`.
RecordingHost runOn(int16_t rows, int jokeLines) {
  RecordingHost host;
  host.setScreenRows(rows);
  host.addFile("zrb-joke.txt", jokeOfLines(jokeLines));
  host.pressEnterAfterPolls(1);
  const char* argv[] = {"gagspinner", "1", "0", "0"};
  runGagSpinner(host, 4, argv);
  return host;
}

// The lowest row the cursor reaches, following each move and each line end printed after it.
// An ANSI terminal scrolls when a line end comes on its last row.
struct CursorTrace {
  int lowestPlaced = 0;  // the lowest row moved to
  int lineEndsOnLastRow = 0;
};
CursorTrace traceCursor(const std::vector<std::string>& calls, int rows) {
  CursorTrace trace;
  int row = 1;
  for (const std::string& call : calls) {
    if (call.starts_with("goto ")) {
      row = std::stoi(call.substr(call.find(',') + 1));
      trace.lowestPlaced = std::max(trace.lowestPlaced, row);
    } else if (call.starts_with("print ")) {
      // The transcript writes a line end as the two characters \n.
      for (size_t at = call.find("\\n"); at != call.npos; at = call.find("\\n", at + 2)) {
        if (row >= rows) ++trace.lineEndsOnLastRow;
        ++row;
      }
    }
  }
  return trace;
}

// How many times `text` was printed as a whole piece, with or without its line end.
size_t timesPrinted(const RecordingHost& host, const std::string& text) {
  size_t seen = 0;
  for (const std::string& call : host.callsStartingWith("print ")) {
    seen += call.ends_with(" \"" + text + "\\n\"") || call.ends_with(" \"" + text + "\"");
  }
  return seen;
}

TEST(TallJoke, TheAnimationNeverCoversTheJokeAndACutJokeSaysSo) {
  for (const int16_t rows : {int16_t{24}, int16_t{25}}) {
    for (int lines : {1, 19, 20, 21, 22, 23, 24, 25, 30, 40}) {
      SCOPED_TRACE(std::to_string(lines) + " lines on " + std::to_string(rows) + " rows");
      const RecordingHost host = runOn(rows, lines);
      const CursorTrace trace = traceCursor(host.transcript(), rows);
      EXPECT_EQ(trace.lineEndsOnLastRow, 0);
      EXPECT_LE(trace.lowestPlaced, rows);
      // A joke whose lines reach no lower than the row above the animation is drawn whole;
      // a taller one as far as two rows above it, its last line marked as cut.
      const bool fits = lines + 1 <= rows - 1;
      const int drawn = fits ? lines : rows - 3;
      for (int i = 1; i <= lines; ++i) {
        const std::string text = "Joke line " + std::to_string(i);
        const bool marked = !fits && i == drawn;
        EXPECT_EQ(timesPrinted(host, text), i <= drawn && !marked ? 3u : 0u) << text;
        EXPECT_EQ(timesPrinted(host, test::printable(text + kCutMark)), marked ? 3u : 0u) << text;
      }
      const int animationRow = std::min(lines + 4, static_cast<int>(rows));
      EXPECT_EQ(host.callsStartingWith("goto 31,"),
                std::vector<std::string>(2, "goto 31," + std::to_string(animationRow)));
      // Nothing of the joke is drawn on the animation's row.
      for (const std::string& call : host.callsStartingWith("goto ")) {
        const bool jokeRow = !call.starts_with("goto 31,") && !call.starts_with("goto 1,");
        EXPECT_FALSE(jokeRow && call.ends_with("," + std::to_string(animationRow))) << call;
      }
    }
  }
}

TEST(TallJoke, AJokeThatFitsIsDrawnAsOnAScreenWithoutEnd) {
  for (const int16_t rows : {int16_t{24}, int16_t{25}}) {
    // The last joke line three rows above the animation, which takes the last row.
    for (int lines : {1, 10, rows - 4}) {
      SCOPED_TRACE(std::to_string(lines) + " lines on " + std::to_string(rows) + " rows");
      EXPECT_EQ(runOn(rows, lines).transcript(), runOn(INT16_MAX, lines).transcript());
    }
  }
}

}  // namespace
}  // namespace gag
