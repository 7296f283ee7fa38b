/*
 * Feeds small joke files to the reader and compares the calls it makes with an expected
 * transcript. A piece that starts with '_' raises the joke count, the chosen joke's lines fade in
 * from row 2 down, and reading goes on to the end of the file. The row counter left behind then
 * places the animation three rows lower. Most tests run the reader alone through readJoke, while
 * the last ones go through runGagSpinner and so cover the order of start-up, header, reading and
 * first frame as well.
 */
#include "joke/joke_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/entry.h"
#include "recording_host.h"

namespace gag {
namespace {

using test::RecordingHost;
using Transcript = std::vector<std::string>;

// The three fade steps of one line at `column`, `row`, with a pause of 0.
Transcript fadeIn(const std::string& line, int column, int row) {
  // `line` goes in as the transcript prints it, with a newline spelled as backslash and n, so
  // callers pass "\\n". The column is given by hand, which keeps the centring rule itself under
  // test. Each line makes twelve entries: move, print, park and pause, three times over.
  const std::string at = "goto " + std::to_string(column) + "," + std::to_string(row);
  return {at, R"(print "\e[1m\e[1;30m%s" ")" + line + "\"", "goto 1,2", "delay 0",
          at, R"(print "\e[0m%s" ")" + line + "\"",         "goto 1,2", "delay 0",
          at, R"(print "\e[40m\e[0;1m%s" ")" + line + "\"", "goto 1,2", "delay 0"};
}

// Transcript is only an alias for a standard vector, so this operator is found because it sits in
// the tests' own namespace, not through its argument types. Taking `a` by value lets a chain of
// sums grow one copy.
Transcript operator+(Transcript a, const Transcript& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the reader alone on `contents` for joke `target`; the transcript from open to close.
struct ReadResult {
  Transcript calls;
  // 0 while the chosen joke's separator has not been met, 1 once it has, then the row of the last
  // line shown, so a joke of three lines leaves 4.
  int16_t displayRow;
};
// Sets the target directly, so no random draw takes part. Each use also checks that the reader
// closed what it opened.
ReadResult readJoke(const std::string& contents, int16_t target) {
  RecordingHost host;
  host.addFile("zrb-joke.txt", contents);
  RunState run;
  run.jokePath = "zrb-joke.txt";
  run.targetJoke = target;
  openJokeFile(host, run);
  readChosenJoke(host, run);
  EXPECT_EQ(host.openFiles(), 0);
  return {host.transcript(), run.displayRow};
}

// Only the calls that draw: reads, open and close left out.
Transcript drawing(const Transcript& calls) {
  Transcript kept;
  for (const auto& c : calls) {
    if (!c.starts_with("read") && !c.starts_with("open") && !c.starts_with("close")) {
      kept.push_back(c);
    }
  }
  return kept;
}

TEST(JokeFile, WorkedExampleReadsTheWholeFileAndShowsJokeTwo) {
  // The separator is the whole piece "_ second", so its text is not shown. The blank line still
  // takes row 3 and a full fade, at column 41 for its single byte. "__" ends the joke, yet "third
  // joke" is read too.
  const ReadResult r = readJoke(
      "heading line\n_\nfirst joke\n_ second\nline one\n\nline three\n__\nthird joke\n", 2);
  const Transcript expected =
      Transcript{R"(open "zrb-joke.txt" "r" -> 1)",
                 R"(read -> "heading line\n")",
                 R"(read -> "_\n")",
                 R"(read -> "first joke\n")",
                 R"(read -> "_ second\n")",
                 R"(read -> "line one\n")"} +
      fadeIn("line one\\n", 37, 2) + Transcript{R"(read -> "\n")"} + fadeIn("\\n", 41, 3) +
      Transcript{R"(read -> "line three\n")"} + fadeIn("line three\\n", 36, 4) +
      Transcript{R"(read -> "__\n")", R"(read -> "third joke\n")", "read -> null", "close 1"};
  EXPECT_EQ(r.calls, expected);
  EXPECT_EQ(r.displayRow, 4);
}

TEST(JokeFile, LongLinesArriveInPiecesOfSeventySixOnRowsOfTheirOwn) {
  const std::string x76(76, 'x'), y100(100, 'y');
  // A full piece leaves the line's newline to the next read, which shows it as a line of one byte
  // on row 3. In the 100-character case the second piece is 24 letters and the newline, 25 bytes,
  // so it starts at 41 - 12 = 29.
  const Transcript shown76 = fadeIn(x76, 3, 2) + fadeIn("\\n", 41, 3);
  EXPECT_EQ(drawing(readJoke("_\n" + x76 + "\n", 1).calls), shown76);
  const Transcript shown100 =
      fadeIn(std::string(76, 'y'), 3, 2) + fadeIn(std::string(24, 'y') + "\\n", 29, 3);
  EXPECT_EQ(drawing(readJoke("_\n" + y100 + "\n", 1).calls), shown100);
}

TEST(JokeFile, LastLineWithoutNewlineCentresOnItsOwnLength) {
  EXPECT_EQ(drawing(readJoke("_\nfive!\n_\nfive!", 2).calls), fadeIn("five!", 39, 2));
  EXPECT_EQ(drawing(readJoke("_\nfive!\n_\nfive!\n", 2).calls), fadeIn("five!\\n", 38, 2));
}

TEST(JokeFile, RowsAndSelectionEdgeCases) {
  struct Case {
    const char* name;
    std::string contents;
    int16_t target;
    int16_t displayRow;  // where the reader leaves the row counter
    size_t linesShown;
  };
  const std::string longSeparator = "_" + std::string(75, '-') + "tail\n";
  // The reader sees pieces of up to 76 bytes, not lines. After 76 letters the piece "_b\n" starts
  // with '_' and counts as a separator, so joke 1 ends there, and in the next case "third" becomes
  // joke 3 though the file has only two whole separator lines before it. The other way round, what
  // follows the first 76 bytes of a long separator is an ordinary line and takes row 2.
  const Case cases[] = {
      {"empty file", "", 1, 0, 0},
      {"no separator at all", "a\nb\nc\n", 1, 0, 0},
      {"joke not in the file", "_\na\n_\nb\n", 3, 0, 0},
      {"empty joke: separator after separator", "_\n_\nb\n", 1, 1, 0},
      {"empty joke: last line of the file", "_\na\n_\n", 2, 1, 0},
      {"blank then underscore is an ordinary line", "_\n _not a separator\n", 1, 2, 1},
      {"continuation starting with _ ends the joke", "_\n" + std::string(76, 'a') + "_b\nc\n", 1, 2,
       1},
      {"continuation starting with _ shifts later jokes",
       "_\n" + std::string(76, 'a') + "_b\n_\nthird\n", 3, 2, 1},
      {"long separator's tail shows on row 2", longSeparator + "joke\n", 1, 3, 2},
      {"separator of exactly 76 gives a newline piece", "_" + std::string(75, '-') + "\njoke\n", 1,
       3, 2},
      {"lines after the joke are read, never shown", "_\na\n_\nb\nc\nd\ne\n", 1, 2, 1},
  };
  for (const Case& c : cases) {
    const ReadResult r = readJoke(c.contents, c.target);
    EXPECT_EQ(r.displayRow, c.displayRow) << c.name;
    // Twelve drawing calls make up one line shown, as in fadeIn.
    EXPECT_EQ(drawing(r.calls).size(), c.linesShown * 12) << c.name;
    EXPECT_EQ(r.calls.back(), "close 1") << c.name;
  }
}

TEST(JokeFile, LongSeparatorTailIsShownAheadOfTheJoke) {
  const std::string file = "_" + std::string(75, '-') + "tail\njoke\n";
  const Transcript shown = fadeIn("tail\\n", 39, 2) + fadeIn("joke\\n", 39, 3);
  EXPECT_EQ(drawing(readJoke(file, 1).calls), shown);
}

// A failed open gives handle -1, and the reader is still run on it: the first read returns null,
// the handle is passed to close all the same, and the row counter stays 0.
TEST(JokeFile, MissingFileReadsAsEmpty) {
  RecordingHost host;
  RunState run;
  run.jokePath = "nowhere/zrb-joke.txt";
  run.targetJoke = 1;
  openJokeFile(host, run);
  readChosenJoke(host, run);
  EXPECT_EQ(host.transcript(),
            (Transcript{R"(open "nowhere/zrb-joke.txt" "r" -> -1)", "read -> null", "close -1"}));
  EXPECT_EQ(run.displayRow, 0);
}

// A 16-bit separator count that kept growing would wrap after 65536 separators
// and show a joke far down the file under the chosen one.
TEST(JokeFile, SeparatorCountDoesNotWrapOnHugeFiles) {
  std::string file = "_\nchosen\n";
  // With 70001 separators in all, a 16-bit count would come round to 1 again at separator 65537
  // and match target 1 a second time.
  for (int i = 0; i < 70000; ++i) file += "_\nlater\n";
  const ReadResult r = readJoke(file, 1);
  EXPECT_EQ(drawing(r.calls), fadeIn("chosen\\n", 38, 2));
}

TEST(JokeFile, CountJokesCountsSeparatorPieces) {
  RecordingHost host;
  // The third separator is no line of its own: 76 letters fill a piece and the '_' after them
  // starts the next. Counting and reading must cut lines alike, or a count would not match the
  // jokes that can be drawn.
  host.addFile("f", "head\n_\na\n_\n" + std::string(76, 'b') + "_\n");
  EXPECT_EQ(countJokes(host, "f"), 3);
  EXPECT_EQ(countJokes(host, "missing"), 0);
  EXPECT_EQ(host.openFiles(), 0);
}

// The worked example run end to end: header, joke two, animation on row 7.
TEST(JokeFile, WholeRunPlacesTheAnimationThreeRowsUnderTheJoke) {
  RecordingHost host;
  host.recordStartUp(false);
  host.addFile("zrb-joke.txt", "h\n_\n1\n_\na\n\nc\n_\n3\n");
  // Joke 2 is "a", a blank line and "c" on rows 2 to 4, and 4 + 3 gives row 7. Its lines start at
  // columns 40 and 41, so the search for column 31 finds the animation alone.
  host.scriptRandom({4});  // 4 % 3 + 1 = 2
  host.pressEnterAfterPolls(0);
  const char* argv[] = {"gagspinner", "3", "0", "0"};
  EXPECT_EQ(runGagSpinner(host, 4, argv), 0);
  EXPECT_EQ(host.callsStartingWith("goto 31,"), Transcript{"goto 31,7"});
}

}  // namespace
}  // namespace gag

namespace gag {
namespace {

// Whole runs, start to Enter, where the joke shows nothing: only the header,
// the reads and one frame, on row 3 with no file and on row 4 after an empty joke.
Transcript quietRun(const char* fileContents, int16_t jokeCount) {
  // The last argument is the frame's pause and comes back as "delay -1" in firstFrameOnRow. Enter
  // is ready at the first poll, which ends the run after one frame.
  RecordingHost host;
  if (fileContents != nullptr) host.addFile("zrb-joke.txt", fileContents);
  host.setClock(7);
  host.pressEnterAfterPolls(0);
  const std::string count = std::to_string(jokeCount);
  const char* argv[] = {"gagspinner", count.c_str(), "25", "-1"};
  EXPECT_EQ(runGagSpinner(host, 4, argv), 0);
  return host.transcript();
}

// The row is the reader's row counter plus three: 0 gives 3 and 1 gives 4. The closing 13 is the
// carriage return of the Enter key.
Transcript firstFrameOnRow(int row) {
  return {"goto 31," + std::to_string(row), R"(print "\e[0m\e[1;30mS                \e[0m")",
          "goto 1,2", "delay -1", "poll 13"};
}

TEST(WholeRun, NoJokeFile) {
  // The file is opened before the header is drawn but read only after it, and a failed open
  // changes nothing in that order.
  const Transcript expected = Transcript{R"(directory -> "")", "clock -> 7", "seed 7",
                                         "random -> 2424", R"(open "zrb-joke.txt" "r" -> -1)"} +
                              test::headerTranscript() + Transcript{"read -> null", "close -1"} +
                              firstFrameOnRow(3);
  EXPECT_EQ(quietRun(nullptr, 1), expected);
}

TEST(WholeRun, EmptyJoke) {
  // Seed 7 draws 2424; 2424 % 2 + 1 picks joke 1, which is empty.
  const Transcript expected = Transcript{R"(directory -> "")", "clock -> 7", "seed 7",
                                         "random -> 2424", R"(open "zrb-joke.txt" "r" -> 1)"} +
                              test::headerTranscript() +
                              Transcript{R"(read -> "_\n")", R"(read -> "_\n")",
                                         R"(read -> "two\n")", "read -> null", "close 1"} +
                              firstFrameOnRow(4);
  EXPECT_EQ(quietRun("_\n_\ntwo\n", 2), expected);
}

}  // namespace
}  // namespace gag
