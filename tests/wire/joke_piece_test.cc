#include "wire/joke_piece.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag {
namespace {

const TerminalCharset kUtf8Caller{true, CodePage::kCp437, {}};
const TerminalCharset kCp437Caller{false, CodePage::kCp437, {}};

struct PieceCase {
  const char* name;
  JokeCharset charset;
  std::string raw;
  bool rawEnds;
  TerminalCharset caller;
  int columns;
  std::size_t room;
  std::size_t consumed;
  std::string written;
};

// One piece at a time, as the reader cuts them: the line end, the columns of the caller's
// terminal, the bytes of room, and never inside a grapheme cluster.
TEST(JokePiece, CutsAPieceByColumnsAndRoomBetweenClusters) {
  const JokeCharset utf8 = JokeCharset::kUtf8;
  const std::vector<PieceCase> cases = {
      {"through the line's end", utf8, "Hello\nnext", false, kUtf8Caller, 76, 100, 6, "Hello\n"},
      {"CR LF gives LF", utf8, "Hi\r\nnext", false, kUtf8Caller, 76, 100, 4, "Hi\n"},
      {"cut at the columns", utf8, "abcdefgh\n", false, kUtf8Caller, 5, 100, 5, "abcde"},
      {"the line end takes a column", utf8, "abc\n", true, kUtf8Caller, 3, 100, 3, "abc"},
      {"NFC: e and its accent are one character", utf8, "e\xcc\x81!\n", true, kUtf8Caller, 1,
       100, 3, "\xc3\xa9"},
      {"a wide character takes two columns", utf8, "\xe6\x97\xa5\xe6\x9c\xac\n", true,
       kUtf8Caller, 3, 100, 3, "\xe6\x97\xa5"},
      {"on a code page it is one '?'", utf8, "\xe6\x97\xa5\xe6\x9c\xac\n", true, kCp437Caller, 2,
       100, 6, "\xe6\x97\xa5\xe6\x9c\xac"},
      {"never nothing while a cluster is left", utf8, "\xe6\x97\xa5", true, kUtf8Caller, 1, 100,
       3, "\xe6\x97\xa5"},
      {"room in bytes", utf8, "\xc3\xa9\xc3\xa9\xc3\xa9\n", true, kUtf8Caller, 76, 5, 4,
       "\xc3\xa9\xc3\xa9"},
      {"a cluster at the end waits for what may join it", utf8, "abe", false, kUtf8Caller, 76,
       100, 2, "ab"},
      {"unless the bytes end there", utf8, "abe", true, kUtf8Caller, 76, 100, 3, "abe"},
      {"a byte that forms no UTF-8 is CP437's", utf8, "\x82\n", true, kUtf8Caller, 76, 100, 2,
       "\xc3\xa9\n"},
      {"a code page's bytes", JokeCharset::of(*parseCodePage("cp866")), "\x8f\xe0\xa8\n", true,
       kUtf8Caller, 76, 100, 4, "\xd0\x9f\xd1\x80\xd0\xb8\n"},
      {"CP437's own", JokeCharset::kCp437, "\x82t\x82\n", true, kUtf8Caller, 76, 100, 4,
       "\xc3\xa9t\xc3\xa9\n"},
  };
  for (const PieceCase& c : cases) {
    std::string out(c.room, '\0');
    const PieceCut cut =
        cutPiece(c.charset, c.raw, c.rawEnds, c.caller, c.columns, out.data(), c.room);
    EXPECT_EQ(cut.consumed, c.consumed) << c.name;
    EXPECT_EQ(out.substr(0, cut.written), c.written) << c.name;
  }
}

// A line longer than a piece comes out as pieces that together are the whole line.
TEST(JokePiece, PiecesOfALongLineAddUpToIt) {
  std::string line;
  for (int i = 0; i < 40; ++i) line += "d\xc3\xa9j\xc3\xa0 \xe6\x97\xa5 ";
  line += "\n";
  std::string whole;
  std::string_view rest = line;
  while (!rest.empty()) {
    char out[1024];
    const PieceCut cut = cutPiece(JokeCharset::kUtf8, rest, true, kUtf8Caller, 76, out, sizeof out);
    ASSERT_GT(cut.consumed, 0u);
    whole.append(out, cut.written);
    rest.remove_prefix(cut.consumed);
  }
  EXPECT_EQ(whole, line);
}

TEST(JokePiece, DecodesAWholeFileAsTheReaderWould) {
  EXPECT_EQ(decodeJokeText(JokeCharset::kAuto, "\xef\xbb\xbf_\r\nA\r\n"), "_\nA\n")
      << "the BOM dropped, CR LF as LF";
  EXPECT_EQ(decodeJokeText(JokeCharset::kAuto, "caf\x82\n"), "caf\xc3\xa9\n")
      << "a first non-ASCII byte that is no UTF-8: CP437";
  EXPECT_EQ(decodeJokeText(JokeCharset::kAuto, "caf\xc3\xa9\n"), "caf\xc3\xa9\n");
  EXPECT_EQ(decodeJokeText(JokeCharset::of(*parseCodePage("koi8-r")), "\xf0\xd2\xc9\n"),
            "\xd0\x9f\xd1\x80\xd0\xb8\n");
}

}  // namespace
}  // namespace gag
