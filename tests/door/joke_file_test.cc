/*
 * Gives joke files held in memory to the reader and checks the calls it makes and the row it
 * leaves in the run. A line that starts with '_' is a separator, and joke N is the text between
 * the Nth separator and the next; what stands before the first is passed over. The joke is drawn
 * from row 2 down, and the row counter then tells the closing animation where to go. Most tests
 * open and read on one DoorState, some go through a whole run, and the last ones compare the
 * reader with a second, piece-by-piece one.
 */
#include "door/joke_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door/entry.h"
#include "piece_by_piece.h"
#include "recording_host.h"

namespace gag {
namespace {

using test::RecordingHost;
using Transcript = std::vector<std::string>;

// The three fade steps of one line at `column`, `row`, with a pause of 0.
Transcript fadeIn(const std::string& line, int column, int row) {
  // `line` is given as the transcript shows it, with a backslash and an n for a line end, so the
  // caller works out the column from the real bytes. The result is twelve calls, four for each
  // step.
  const std::string at = "goto " + std::to_string(column) + "," + std::to_string(row);
  return {at, R"(print "\e[1m\e[1;30m%s" ")" + line + "\"", "goto 1,2", "delay 0",
          at, R"(print "\e[0m%s" ")" + line + "\"",         "goto 1,2", "delay 0",
          at, R"(print "\e[40m\e[0;1m%s" ")" + line + "\"", "goto 1,2", "delay 0"};
}

// Vectors have no such operator of their own. The left side must already be a Transcript, which is
// why the expected lists below spell the type out.
Transcript operator+(Transcript a, const Transcript& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the reader alone on `contents` for joke `target`; the transcript from open to close.
struct ReadResult {
  Transcript calls;
  int16_t displayRow;
};
// Targets count from 1. The open must come before the read on the same run, and the read also
// closes the file, whether or not it found the joke.
ReadResult readJoke(const std::string& contents, int16_t target) {
  RecordingHost host;
  host.addFile("zrb-joke.txt", contents);
  DoorState run;
  run.jokePath = "zrb-joke.txt";
  run.targetJoke = target;
  openJokeFile(host, run);
  readChosenJoke(host, run);
  EXPECT_EQ(host.openFiles(), 0);
  return {host.transcript(), run.displayRow};
}

// Only the calls that draw: reads, skips, open and close left out.
Transcript drawing(const Transcript& calls) {
  // What is left is the moves, prints and pauses. Tests that care only for what the caller sees
  // use this, so they hold however the file is read.
  Transcript kept;
  for (const auto& c : calls) {
    if (!c.starts_with("read") && !c.starts_with("skip") && !c.starts_with("open") &&
        !c.starts_with("close")) {
      kept.push_back(c);
    }
  }
  return kept;
}

TEST(JokeFile, WorkedExamplePassesOverEarlierJokesAndShowsJokeTwo) {
  const ReadResult r = readJoke(
      "heading line\n_\nfirst joke\n_ second\nline one\n\nline three\n__\nthird joke\n", 2);
  // The skip for joke 2 stops at the second separator without taking it, so the next read returns
  // "_ second\n". After "__\n" ends the joke, a skip with the largest 32-bit count, which no file
  // here reaches, runs to the end of the file; it returns 0, as no separator is left. "line one\n"
  // has 9 bytes, so its column is 41 - 4 = 37.
  const Transcript expected =
      Transcript{R"(open "zrb-joke.txt" "r" -> 1)", "skip 2 line -> 2", R"(read -> "_ second\n")",
                 R"(read -> "line one\n")"} +
      fadeIn("line one\\n", 37, 2) + Transcript{R"(read -> "\n")"} + fadeIn("\\n", 41, 3) +
      Transcript{R"(read -> "line three\n")"} + fadeIn("line three\\n", 36, 4) +
      Transcript{R"(read -> "__\n")", "skip 2147483647 line -> 0", "close 1"};
  EXPECT_EQ(r.calls, expected);
  EXPECT_EQ(r.displayRow, 4);
}

TEST(JokeFile, LongLinesArriveInPiecesOfSeventySixOnRowsOfTheirOwn) {
  // A line of exactly 76 fills its piece, so its line end comes as a piece of its own and takes
  // row 3. The line of 100 leaves 24 characters and a line end, 25 bytes, which start at 41 - 12 =
  // 29.
  const std::string x76(76, 'x'), y100(100, 'y');
  const Transcript shown76 = fadeIn(x76, 3, 2) + fadeIn("\\n", 41, 3);
  EXPECT_EQ(drawing(readJoke("_\n" + x76 + "\n", 1).calls), shown76);
  const Transcript shown100 =
      fadeIn(std::string(76, 'y'), 3, 2) + fadeIn(std::string(24, 'y') + "\\n", 29, 3);
  EXPECT_EQ(drawing(readJoke("_\n" + y100 + "\n", 1).calls), shown100);
}

// A continuation piece is never a separator, even when it starts with '_'.
TEST(JokeFile, UnderscoreAtCharacter77IsPartOfTheJokeLine) {
  const std::string line = std::string(76, 'a') + "_" + std::string(23, 'b') + "\n";
  const ReadResult r = readJoke("_\n" + line + "next\n_\nother\n", 1);
  EXPECT_EQ(drawing(r.calls), fadeIn(std::string(76, 'a'), 3, 2) +
                                  fadeIn("_" + std::string(23, 'b') + "\\n", 29, 3) +
                                  fadeIn("next\\n", 39, 4));
  EXPECT_EQ(r.displayRow, 4);
}

// The rest of a separator line is never shown, however long the line.
TEST(JokeFile, TextAfterASeparatorsFirst76CharactersIsNeverShown) {
  // The '_' and 75 dashes fill the first piece, so "tail\n" comes as a second one. It still
  // belongs to the separator's line and must neither be drawn nor take a row: the joke starts on
  // row 2.
  const std::string file = "_" + std::string(75, '-') + "tail\njoke\n";
  const ReadResult r = readJoke(file, 1);
  EXPECT_EQ(drawing(r.calls), fadeIn("joke\\n", 39, 2));
  EXPECT_EQ(r.displayRow, 2);
}

TEST(JokeFile, LastLineWithoutNewlineCentresOnItsOwnLength) {
  // Five bytes start at 41 - 2 = 39; the same word with its line end has six and starts at 38.
  EXPECT_EQ(drawing(readJoke("_\nfive!\n_\nfive!", 2).calls), fadeIn("five!", 39, 2));
  EXPECT_EQ(drawing(readJoke("_\nfive!\n_\nfive!\n", 2).calls), fadeIn("five!\\n", 38, 2));
}

TEST(JokeFile, RowsAndSelectionEdgeCases) {
  struct Case {
    const char* name;
    std::string contents;
    int16_t target;
    // 0 if the joke's separator was never reached, otherwise 1 plus the pieces shown. Thus an
    // empty joke leaves 1 and a missing one 0, and the animation lands on different rows for the
    // two.
    int16_t displayRow;  // where the reader leaves the row counter
    // Counts pieces, not lines of the file: a line longer than 76 characters counts more than
    // once.
    size_t linesShown;
  };
  const std::string rule80(80, '_');
  // 79 bytes with the line end; what matters is that its second piece starts with '_'.
  const std::string long100 = std::string(76, 'a') + "_b\n";
  const Case cases[] = {
      {"empty file", "", 1, 0, 0},
      {"no separator at all", "a\nb\nc\n", 1, 0, 0},
      {"joke not in the file", "_\na\n_\nb\n", 3, 0, 0},
      {"empty joke: separator after separator", "_\n_\nb\n", 1, 1, 0},
      {"empty joke: last line of the file", "_\na\n_\n", 2, 1, 0},
      {"separator without newline ends the file", "_\na\n_", 2, 1, 0},
      {"blank then underscore is an ordinary line", "_\n _not a separator\n", 1, 2, 1},
      {"continuation starting with _ stays in the joke", "_\n" + long100 + "c\n", 1, 4, 3},
      {"continuation starting with _ shifts nothing", "_\n" + long100 + "_\nthird\n", 2, 2, 1},
      {"80-underscore rules: joke 1", rule80 + "\none\n" + rule80 + "\ntwo\n", 1, 2, 1},
      {"80-underscore rules: joke 2", rule80 + "\none\n" + rule80 + "\ntwo\nmore\n", 2, 3, 2},
      {"80-underscore rule, empty joke", rule80 + "\n" + rule80 + "\ntwo\n", 1, 1, 0},
      {"rule of exactly 76: its newline piece is part of it", std::string(76, '_') + "\njoke\n", 1,
       2, 1},
      {"rule of 152 with CR LF", std::string(152, '_') + "\r\njoke\r\n", 1, 2, 1},
      {"lines after the joke are read, never shown", "_\na\n_\nb\nc\nd\ne\n", 1, 2, 1},
  };
  for (const Case& c : cases) {
    const ReadResult r = readJoke(c.contents, c.target);
    EXPECT_EQ(r.displayRow, c.displayRow) << c.name;
    EXPECT_EQ(drawing(r.calls).size(), c.linesShown * 12) << c.name;
    // The file is closed last even when it is empty or the joke is not in it.
    EXPECT_EQ(r.calls.back(), "close 1") << c.name;
  }
}

TEST(JokeFile, MissingFileReadsAsEmpty) {
  RecordingHost host;
  DoorState run;
  run.jokePath = "nowhere/zrb-joke.txt";
  run.targetJoke = 1;
  openJokeFile(host, run);
  readChosenJoke(host, run);
  // A failed open gives -1, and the reader goes on with it as with any other handle: the skip
  // finds no separator, nothing is read and the close is still made.
  EXPECT_EQ(host.transcript(), (Transcript{R"(open "nowhere/zrb-joke.txt" "r" -> -1)",
                                           "skip 1 line -> 0", "close -1"}));
  EXPECT_EQ(run.displayRow, 0);
}

// A 16-bit separator count that kept growing would wrap after 65536 separators
// and show a joke far down the file under the chosen one.
TEST(JokeFile, SeparatorCountDoesNotWrapOnHugeFiles) {
  // There are 70001 separators in all. At the 65537th a 16-bit count would stand at 1 again, the
  // chosen joke's number, and a "later" joke would be drawn.
  std::string file = "_\nchosen\n";
  for (int i = 0; i < 70000; ++i) file += "_\nlater\n";
  const ReadResult r = readJoke(file, 1);
  EXPECT_EQ(drawing(r.calls), fadeIn("chosen\\n", 38, 2));
}

TEST(JokeFile, CountJokesCountsSeparatorLines) {
  struct Case {
    const char* name;
    std::string contents;
    int16_t count;
  };
  const Case cases[] = {
      {"missing file", "", 0},
      {"heading, two jokes", "head\n_\na\n_\nb\n", 2},
      {"continuation with _ is no separator", "_\n" + std::string(76, 'b') + "_\n", 1},
      {"80-underscore rules", std::string(80, '_') + "\na\n" + std::string(80, '_') + "\n", 2},
      {"long separator with tail", "_" + std::string(100, '-') + "\n_\n", 2},
      {"separator lines only", "_\n_\n_", 3},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    // An expected count of 0 stands for a file that does not exist, so that case's contents are
    // not used.
    if (c.count > 0) host.addFile("f", c.contents);
    EXPECT_EQ(countJokes(host, "f"), c.count) << c.name;
    EXPECT_EQ(host.openFiles(), 0) << c.name;
  }
}

// The worked example run end to end: header, joke two, animation on row 7.
TEST(JokeFile, WholeRunPlacesTheAnimationThreeRowsUnderTheJoke) {
  RecordingHost host;
  host.recordStartUp(false);
  host.addFile("zrb-joke.txt", "h\n_\n1\n_\na\n\nc\n_\n3\n");
  host.scriptRandom({4});  // 4 % 3 + 1 = 2
  host.pressEnterAfterPolls(0);
  // The arguments are the joke count, the line pause and the frame pause. Joke 2 is "a", a blank
  // line and "c" on rows 2 to 4, so the animation goes on row 4 + 3 = 7.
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
  RecordingHost host;
  if (fileContents != nullptr) host.addFile("zrb-joke.txt", fileContents);
  // The clock's value becomes the seed, so a fixed clock makes the draw, and with it the chosen
  // joke, the same on every run.
  host.setClock(7);
  host.pressEnterAfterPolls(0);
  const std::string count = std::to_string(jokeCount);
  // argv only points into `count`, which must therefore be a named string that outlives the run.
  // The line pause of 25 appears in no transcript, as no line is shown; the frame pause of -1
  // does.
  const char* argv[] = {"gagspinner", count.c_str(), "25", "-1"};
  EXPECT_EQ(runGagSpinner(host, 4, argv), 0);
  return host.transcript();
}

Transcript firstFrameOnRow(int row) {
  return {"goto 31," + std::to_string(row), R"(print "\e[0m\e[1;30mS                \e[0m")",
          "goto 1,2", "delay -1", "poll 13"};
}

TEST(WholeRun, NoJokeFile) {
  // 2424 % 1 + 1 picks joke 1, so the skip asks for one separator. The file is opened before the
  // header goes out and read only after it.
  const Transcript expected = Transcript{R"(directory -> "")", "clock -> 7", "seed 7",
                                         "random -> 2424", R"(open "zrb-joke.txt" "r" -> -1)"} +
                              test::headerTranscript() +
                              Transcript{"skip 1 line -> 0", "close -1"} + firstFrameOnRow(3);
  EXPECT_EQ(quietRun(nullptr, 1), expected);
}

TEST(WholeRun, EmptyJoke) {
  // Seed 7 draws 2424; 2424 % 2 + 1 picks joke 1, which is empty.
  const Transcript expected = Transcript{R"(directory -> "")", "clock -> 7", "seed 7",
                                         "random -> 2424", R"(open "zrb-joke.txt" "r" -> 1)"} +
                              test::headerTranscript() +
                              Transcript{"skip 1 line -> 1", R"(read -> "_\n")", R"(read -> "_\n")",
                                         "skip 2147483647 line -> 0", "close 1"} +
                              firstFrameOnRow(4);
  // The first separator opens joke 1 and the second ends it at once, so the row counter stays at 1
  // and the frame goes on row 1 + 3 = 4.
  EXPECT_EQ(quietRun("_\n_\ntwo\n", 2), expected);
}

}  // namespace
}  // namespace gag

namespace gag {
namespace {

// The door and the piece-by-piece loop on one file: the same drawing, output, rows and count.
void expectSameAsPieceByPiece(const std::string& contents, int16_t target) {
  // Each reader gets a host of its own, so that their transcripts and output stay apart.
  RecordingHost fast, reference;
  fast.addFile("zrb-joke.txt", contents);
  reference.addFile("zrb-joke.txt", contents);
  DoorState fastRun, referenceRun;
  for (DoorState* run : {&fastRun, &referenceRun}) {
    run->jokePath = "zrb-joke.txt";
    run->targetJoke = target;
  }
  openJokeFile(fast, fastRun);
  readChosenJoke(fast, fastRun);
  openJokeFile(reference, referenceRun);
  test::readChosenJokePieceByPiece(reference, referenceRun);
  // Only the drawing is compared, because the two readers may take the file in with different
  // reads and skips.
  ASSERT_EQ(drawing(fast.transcript()), drawing(reference.transcript()))
      << ::testing::PrintToString(contents) << " joke " << target;
  ASSERT_EQ(fast.output(), reference.output());
  ASSERT_EQ(fastRun.displayRow, referenceRun.displayRow);
  ASSERT_EQ(fast.openFiles(), 0);
  ASSERT_EQ(countJokes(fast, "zrb-joke.txt"),
            test::countJokesPieceByPiece(reference, "zrb-joke.txt"));
}

// Random files, heavy in separators, rules of underscores, long lines and '_' at the start of
// continuation pieces: the door must show exactly what the piece-by-piece loop shows.
TEST(JokeFileDifferential, ShowsWhatThePieceByPieceLoopShows) {
  std::mt19937 random(77);
  // The last two entries have no line end, so they join whatever is drawn next: "last" and "_\n"
  // make one ordinary line, while "_" and "joke line\n" make one separator line.
  const std::vector<std::string> lines = {"_\n",
                                          std::string(80, '_') + "\n",
                                          std::string(76, '_') + "\n",
                                          "_" + std::string(75, '-') + "tail\n",
                                          std::string(76, 'a') + "_b\n",
                                          std::string(152, 'c') + "\n",
                                          "joke line\n",
                                          "\n",
                                          " _not\n",
                                          "x\r\n",
                                          "last",
                                          "_"};
  std::uniform_int_distribution<std::size_t> pickLine(0, lines.size() - 1);
  // Few files hold as many as 12 jokes, so many targets are not in the file; a count of 0 gives an
  // empty file.
  std::uniform_int_distribution<int> pickCount(0, 30), pickTarget(1, 12);
  for (int file = 0; file < 3000; ++file) {
    std::string contents;
    for (int n = pickCount(random); n > 0; --n) contents += lines[pickLine(random)];
    expectSameAsPieceByPiece(contents, static_cast<int16_t>(pickTarget(random)));
    // A failed ASSERT leaves only the helper it stands in, so the loop has to look for it and stop
    // by itself.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Jokes from a little shorter to a little taller than the rows above the animation, where the
// door cuts them: the loop cuts them on the same row.
TEST(JokeFileDifferential, CutsTallJokesWhereThePieceByPieceLoopDoes) {
  for (int lines = 18; lines <= 30; ++lines) {
    std::string joke = "_\nfirst\n";
    // Each odd n puts a blank line before its own, so 18 turns add 27 rows under "first" and 30
    // turns add 45.
    for (int n = 0; n < lines; ++n) joke += std::string(static_cast<std::size_t>(n % 2), '\n') + "line\n";
    SCOPED_TRACE(std::to_string(lines) + " lines");
    // The tall joke is tried once with a separator and another joke after it, and once as the last
    // in the file, where only the file's end closes it.
    expectSameAsPieceByPiece(joke + "_\nlast\n", 1);
    expectSameAsPieceByPiece("_\nshort\n" + joke, 2);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace gag
