// The checker against the door's own reader: on random files, the jokes it
// counts, the lines it says are split (and into how many rows) and the jokes it
// says are too tall are what the door's text reader makes of the same file.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "door/host_services.h"
#include "host/text_reader.h"
#include "jokefile/file_check.h"
#include "temp_dir.h"
#include "text_checks.h"

namespace gag::test {
namespace {

using jokes::FileChecker;
using jokes::Finding;
using jokes::JokeCharset;

struct Tally {
  uint64_t jokes = 0;
  std::map<uint64_t, uint64_t> splitLines;  // line -> rows, for joke lines of two rows or more
  std::map<uint64_t, uint64_t> tallJokes;   // joke -> rows, for jokes a 24-row screen cannot hold
};

// The number after `before` in `text`.
uint64_t numberAfter(const std::string& text, const std::string& before) {
  return std::stoull(text.substr(text.find(before) + before.size()));
}

// `utf8` says whether the file read as UTF-8: the checker measures rows for the caller it is for.
Tally fromChecker(const std::string& bytes, JokeCharset charset, bool& utf8) {
  Tally tally;
  FileChecker checker(charset, [&](const Finding& f) {
    if (f.message.find(" rows (") != std::string::npos) {
      tally.splitLines[f.line] = numberAfter(f.message, "shown on ");
    } else if (f.message.find(" rows; with the banner") != std::string::npos) {
      tally.tallJokes[numberAfter(f.message, "joke ")] = numberAfter(f.message, " takes ");
    }
  });
  checker.feed(bytes);
  checker.finish();
  tally.jokes = checker.jokes();
  utf8 = checker.charset() == JokeCharset::kUtf8;
  return tally;
}

// The door's reader, piece by piece: a separator is a piece that starts a line with '_', the
// pieces that continue its line are its own, every other piece after it is a row of its joke.
Tally fromDoor(const std::string& path, JokeCharset charset, bool utf8Caller) {
  Tally tally;
  EncoderOptions caller;
  caller.utf8 = utf8Caller;
  auto reader = TextReader::open(path.c_str(), nullptr, charset, nullptr, &caller);
  char piece[kPieceBytes];
  uint64_t line = 1, linePieces = 0, jokeRows = 0;
  bool atLineStart = true, inSeparator = false;
  auto endJoke = [&] {
    if (tally.jokes > 0 && jokeRows + 4 > 24) tally.tallJokes[tally.jokes] = jokeRows;
  };
  // Cleared before each read: a piece holds an LF only as its last byte, so one in the buffer says
  // the piece ends a line of the file, even where a NUL inside it hides that from the door.
  std::memset(piece, 0, sizeof piece);
  while (reader->readLine(piece, 77, sizeof piece) != nullptr) {
    if (atLineStart) {
      inSeparator = piece[0] == '_';
      if (inSeparator) {
        endJoke();
        ++tally.jokes;
        jokeRows = 0;
      }
    }
    ++linePieces;
    if (!inSeparator && tally.jokes > 0) ++jokeRows;
    atLineStart = HostServices::endsLine(piece);
    if (std::memchr(piece, '\n', sizeof piece) != nullptr) {
      if (!inSeparator && tally.jokes > 0 && linePieces > 1) tally.splitLines[line] = linePieces;
      ++line;
      linePieces = 0;
    }
    std::memset(piece, 0, sizeof piece);
  }
  if (linePieces > 1 && !inSeparator && tally.jokes > 0) tally.splitLines[line] = linePieces;
  endJoke();
  return tally;
}

TEST(DoorAgreement, CountsSplitsAndHeightsMatchTheDoorsReader) {
  const std::vector<std::string> pieces = {"_",
                                           "x",
                                           " ",
                                           "\n",
                                           "\n",
                                           "\n",
                                           "\r\n",
                                           "\r",
                                           "\xc3\xa9",
                                           "\x82",
                                           "\xe2\x94\x80",
                                           "\xcc\x81",
                                           "\xff",
                                           "\xef\xbb\xbf",
                                           "\t",
                                           "%",
                                           std::string(1, '\0'),
                                           std::string(70, 'x'),
                                           std::string(76, 'y'),
                                           "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                                           "\xe4\xb8\xad",
                                           std::string(75, 'z') + "\xe7\x8c\xab\xe7\x8c\xab",
                                           "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9",
                                           "c\xc5\x93ur\xe2\x80\xa6"};
  std::mt19937 random(9);
  TempDir dir;
  for (int file = 0; file < 1500; ++file) {
    std::string bytes = random() % 4 == 0 ? "\xef\xbb\xbf" : "";
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) bytes += pieces[random() % pieces.size()];
    if (random() % 8 == 0) bytes += "\x1a" + pieces[random() % pieces.size()];
    const auto path = dir.write("zrb-joke.txt", bytes);
    for (const JokeCharset charset :
         {JokeCharset::kAuto, JokeCharset::kCp437, JokeCharset::kUtf8}) {
      bool utf8 = false;
      const Tally mine = fromChecker(bytes, charset, utf8);
      const Tally door = fromDoor(path.string(), charset, utf8);
      ASSERT_EQ(mine.jokes, door.jokes) << printable(bytes);
      ASSERT_EQ(mine.splitLines, door.splitLines) << printable(bytes);
      ASSERT_EQ(mine.tallJokes, door.tallJokes) << printable(bytes);
    }
  }
}

}  // namespace
}  // namespace gag::test
