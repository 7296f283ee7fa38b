#include "wire/cluster_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wire/cursor_questions.h"

namespace gag {
namespace {

using D = DisputedCluster;

const std::string kVowelSign = "\xe0\xa4\x95\xe0\xa4\xbf";                       // कि: 2 or 1
const std::string kFamily = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9";       // 4 or 2
const std::string kThumb = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd";                   // 4 or 2
const std::string kHeart = "\xe2\x9d\xa4\xef\xb8\x8f";                           // 1 or 2

ClusterCounting glyphsFor(std::initializer_list<D> kinds) {
  ClusterCounting counting;
  for (const D kind : kinds) counting.setOneGlyph(kind, true);
  return counting;
}

TEST(ClusterProbe, AsksOnceForTheFirstClusterOfEachKind) {
  ClusterProbe probe;
  probe.look("plain text, \xc3\xa9t\xc3\xa9, \xe4\xb8\xad\xe6\x96\x87 and a flag \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa");
  EXPECT_EQ(probe.size(), 0u) << "nothing terminals disagree on";
  probe.look(kVowelSign + " " + kFamily + " \xe0\xa4\x95\xe0\xa5\x80 " + kFamily);
  probe.look(kThumb + kHeart + kVowelSign);
  ASSERT_EQ(probe.size(), 4u);
  EXPECT_EQ(probe.request(), "\r" + kVowelSign + "\x1b[6n\r" + kFamily + "\x1b[6n\r" + kThumb +
                                 "\x1b[6n\r" + kHeart + "\x1b[6n");
}

// The answers, however they arrive, say how the terminal counts each kind. They are put after
// the screen's size was asked and answered, as a run puts them, and paired in turn.
TEST(ClusterProbe, AnswersSayHowTheTerminalCountsEachKind) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    bool answered;
    std::string keys;  // what is left for the door, the held bytes released at the end
    ClusterCounting learnt;
  };
  const Case cases[] = {
      {"code point by code point, as xterm",
       {"\x1b[25;3R\x1b[25;5R\x1b[25;5R\x1b[25;2R"}, true, "", ClusterCounting{}},
      {"one glyph a cluster, as kitty",
       {"\x1b[25;2R\x1b[25;3R", "\x1b[25;3R\x1b[25;3R"}, true, "",
       glyphsFor({D::kSpacingMark, D::kEmojiZwj, D::kEmojiModifier, D::kEmojiSelector})},
      {"signs by code point, emoji as glyphs, split and among keys",
       {"a\x1b[25", ";3Rb\x1b[25;3R\x1b[?25;3", "R\r\x1b[25;3R"}, true, "ab\r",
       glyphsFor({D::kEmojiZwj, D::kEmojiModifier, D::kEmojiSelector})},
      {"an answer that is neither leaves the kind as it was",
       {"\x1b[25;9R\x1b[25;3R\x1b[25;5R\x1b[25;3R"}, true, "",
       glyphsFor({D::kSpacingMark, D::kEmojiZwj, D::kEmojiSelector})},
      {"two answers of four, and keys after", {"\x1b[25;3R\x1b[25;3Rxy"}, false, "xy",
       glyphsFor({D::kEmojiZwj})},
      {"an answer cut short, released", {"\x1b[25;3R\x1b[25"}, false, "\x1b[25", ClusterCounting{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClusterProbe probe;
    probe.look(kVowelSign + kFamily + kThumb + kHeart);
    CursorQuestions questions;
    questions.ask(CursorQuestion::kSize);
    std::string size = "\x1b[25;80R";
    questions.scan(size);
    EXPECT_EQ(questions.stop(), "");
    ASSERT_TRUE(questions.allAnswered());
    for (std::size_t i = 0; i < probe.size(); ++i) questions.ask(CursorQuestion::kClusterColumns);
    std::string keys;
    for (std::string read : c.reads) {
      questions.scan(read);
      keys += read;
    }
    EXPECT_EQ(questions.allAnswered(), c.answered);
    keys += questions.stop();
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(questions.answer(CursorQuestion::kSize), (CursorReport{25, 80}));
    // Started from a terminal said to draw signs as glyphs: only what was answered changes.
    EXPECT_EQ(probe.learnt(questions.answers(CursorQuestion::kClusterColumns),
                           glyphsFor({D::kSpacingMark})),
              c.learnt);
  }
}

}  // namespace
}  // namespace gag
