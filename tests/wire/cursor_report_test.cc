#include "wire/cursor_report.h"

#include "wire/cursor_questions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gag {
namespace {

struct ScanCase {
  const char* name;
  std::vector<std::string> reads;  // what the caller sent, read by read
  std::optional<CursorReport> report;
  std::string keys;  // what is left for the door's keys, the held bytes released at the end
};

TEST(CursorReportScanner, TakesTheReportOutOfTheCallersBytes) {
  const ScanCase cases[] = {
      {"alone", {"\x1b[24;80R"}, CursorReport{24, 80}, ""},
      {"between keys", {"a\x1b[50;132Rb\r"}, CursorReport{50, 132}, "ab\r"},
      {"split in three", {"\x1b", "[2", "0;60R\r"}, CursorReport{20, 60}, "\r"},
      {"the DEC private form", {"\x1b[?25;80R"}, CursorReport{25, 80}, ""},
      {"an arrow key first", {"\x1b[A\x1b[24;80R"}, CursorReport{24, 80}, "\x1b[A"},
      {"only the first report", {"\x1b[24;80R\x1b[1;1R"}, CursorReport{24, 80}, "\x1b[1;1R"},
      {"no report", {"hello\r"}, std::nullopt, "hello\r"},
      {"an escape alone, released", {"x\x1b"}, std::nullopt, "x\x1b"},
      {"a report cut short, released", {"\x1b[24;8"}, std::nullopt, "\x1b[24;8"},
      {"a row of 0 is none", {"\x1b[0;80R"}, std::nullopt, "\x1b[0;80R"},
      {"no column", {"\x1b[24;R"}, std::nullopt, "\x1b[24;R"},
      {"another final byte", {"\x1b[24;80H"}, std::nullopt, "\x1b[24;80H"},
      {"numbers too long", {"\x1b[1234567;80R"}, std::nullopt, "\x1b[1234567;80R"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    CursorReportScanner scanner;
    std::string keys;
    for (std::string read : c.reads) {
      scanner.scan(read);
      keys += read;
    }
    // No later byte comes to settle a lone escape or an unfinished \x1b[24;8, so without the
    // release they would be missing from the keys.
    keys += scanner.release();
    EXPECT_EQ(scanner.report(), c.report);
    EXPECT_EQ(keys, c.keys);
  }
}

// Several questions in one wait: each report is taken out in turn, keys between them kept,
// and the answers paired with the questions in the order they went.
TEST(CursorQuestions, AnswersComeInTheOrderTheQuestionsWent) {
  CursorQuestions questions;
  EXPECT_EQ(questions.ask(CursorQuestion::kSize), "\x1b[999;999H\x1b[6n");
  EXPECT_EQ(questions.ask(CursorQuestion::kUtf8), "\x1b[1;1H\xc3\xa9\x1b[6n");
  std::string first = "\rx\x1b[25;8";
  EXPECT_EQ(questions.scan(first), std::string::npos) << "the first report is not whole yet";
  std::string second = "0Ry\x1b[1;2Rz\x1b[3;3R";
  EXPECT_EQ(questions.scan(second), 0u) << "the first answer stood at the read's start";
  EXPECT_FALSE(questions.waiting());
  EXPECT_EQ(first + second + questions.stop(), "\rxyz\x1b[3;3R") << "a third report is a key";
  EXPECT_EQ(questions.answer(CursorQuestion::kSize), (CursorReport{25, 80}));
  EXPECT_EQ(questions.answer(CursorQuestion::kUtf8), (CursorReport{1, 2}));
}

TEST(CursorQuestions, AnUnansweredQuestionHasNoAnswer) {
  CursorQuestions questions;
  questions.ask(CursorQuestion::kUtf8);
  std::string keys = "abc";
  questions.scan(keys);
  EXPECT_TRUE(questions.waiting());
  EXPECT_EQ(keys + questions.stop(), "abc");
  EXPECT_FALSE(questions.waiting());
  EXPECT_EQ(questions.answer(CursorQuestion::kUtf8), std::nullopt);
  EXPECT_EQ(questions.answer(CursorQuestion::kSize), std::nullopt) << "never asked";
  EXPECT_FALSE(questions.anyAnswered());
}

TEST(CursorQuestions, TheUtf8AnswerIsOneColumnOrTwo) {
  EXPECT_EQ(utf8FromAnswer({1, 2}), true);
  EXPECT_EQ(utf8FromAnswer({1, 3}), false);
  EXPECT_EQ(utf8FromAnswer({1, 1}), std::nullopt) << "nothing written";
  EXPECT_EQ(utf8FromAnswer({1, 4}), std::nullopt);
  EXPECT_EQ(utf8FromAnswer({2, 2}), std::nullopt) << "not where it was put";
}

}  // namespace
}  // namespace gag
