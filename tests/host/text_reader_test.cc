// The reader on real files, every way the door reads one: pieces as a DOS fgets cuts them, the
// charsets, the separator search with and without its marks, lines of NULs, the looks a long pass
// lets the host take, read errors and flat memory. One file, longer than most, because every
// case rests on the same fixture and piece-reading helpers.
#include "host/text_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <malloc.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "door/host_services.h"
#include "temp_dir.h"

namespace gag {
namespace {

// Fills the caller's buffer before each read so the piece can be measured even with NULs inside,
// and so a write past `size` shows up in the guard bytes behind it.
constexpr char kUntouched = '\xAA';
constexpr std::size_t kGuard = 16;

using ReadFn = std::function<char*(char*, int)>;

std::vector<std::string> readPieces(const ReadFn& read, int size) {
  std::vector<std::string> pieces;
  std::vector<char> buffer(static_cast<std::size_t>(size) + kGuard);
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), kUntouched);
    char* got = read(buffer.data(), size);
    for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], kUntouched) << "wrote past size at " << i;
    }
    if (got == nullptr) break;
    EXPECT_EQ(got, buffer.data());
    const auto* stop = static_cast<const char*>(std::memchr(buffer.data(), kUntouched, size));
    const std::size_t used = stop != nullptr ? static_cast<std::size_t>(stop - buffer.data())
                                             : static_cast<std::size_t>(size);
    if (used == 0 || buffer[used - 1] != '\0') {
      ADD_FAILURE() << "piece " << pieces.size() << " is not NUL-terminated";
      break;
    }
    pieces.emplace_back(buffer.data(), used - 1);
  }
  return pieces;
}

std::vector<std::string> repeat(const std::string& piece, std::size_t times) {
  return std::vector<std::string>(times, piece);
}

std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class TextReaderTest : public ::testing::Test {
 protected:
  std::string write(const std::string& contents) {
    return temp_.write("f" + std::to_string(files_++), contents).string();
  }
  static std::vector<std::string> readFile(const std::string& path, int size,
                                           JokeCharset charset = JokeCharset::kAuto) {
    int error = -1;
    auto reader = TextReader::open(path.c_str(), &error, charset);
    EXPECT_NE(reader, nullptr) << std::strerror(error);
    if (reader == nullptr) return {};
    EXPECT_EQ(error, 0);
    auto pieces = readPieces([&](char* b, int n) { return reader->readLine(b, n); }, size);
    std::vector<char> buffer(static_cast<std::size_t>(size));
    EXPECT_EQ(reader->readLine(buffer.data(), size), nullptr) << "the end is not sticky";
    return pieces;
  }

  // The pieces the door gets: 76 columns each, in a buffer of kPieceBytes.
  static std::vector<std::string> readDoorPieces(const std::string& path,
                                                 JokeCharset charset = JokeCharset::kAuto,
                                                 const EncoderOptions* caller = nullptr) {
    auto reader = TextReader::open(path.c_str(), nullptr, charset, nullptr, caller);
    EXPECT_NE(reader, nullptr);
    if (reader == nullptr) return {};
    return readPieces([&](char* b, int) { return reader->readLine(b, 77, kPieceBytes); },
                      static_cast<int>(kPieceBytes));
  }

  test::TempDir temp_;
  const std::string dir_ = temp_.path().string();
  int files_ = 0;
};

struct PieceCase {
  const char* name;
  std::string contents;
  std::vector<std::string> pieces;
};

TEST_F(TextReaderTest, SplitsLikeTextModeFgetsWithSize77) {
  const std::string a75(75, 'a'), a76(76, 'a');
  // 862 lines of 76 bytes end at offset 65512, so 23 more bytes put the next byte at the very end
  // of the first 64 KiB read.
  static_assert(TextReader::kBufferSize == 862 * 76 + 24);
  const std::string fill = [&] {
    std::string s;
    for (int i = 0; i < 862; ++i) s += a75 + "\n";
    return s;
  }();
  const std::string b23(23, 'b');
  const std::vector<std::string> fillPieces = repeat(a75 + "\n", 862);

  const std::vector<PieceCase> cases = {
      {"75 chars", a75 + "\nz\n", {a75 + "\n", "z\n"}},
      {"76 chars", a76 + "\nz\n", {a76, "\n", "z\n"}},
      {"77 chars", std::string(77, 'c') + "\n", {std::string(76, 'c'), "c\n"}},
      {"100 chars",
       std::string(100, 'd') + "\n",
       {std::string(76, 'd'), std::string(24, 'd') + "\n"}},
      {"152 chars",
       std::string(152, 'e') + "\n",
       {std::string(76, 'e'), std::string(76, 'e'), "\n"}},
      {"empty lines", "\n\nx\n\n", {"\n", "\n", "x\n", "\n"}},
      {"no final newline", "one\ntwo", {"one\n", "two"}},
      {"long last line without newline", std::string(80, 'f'), {std::string(76, 'f'), "ffff"}},
      {"CR LF", "one\r\ntwo\r\n\r\n", {"one\n", "two\n", "\n"}},
      // The dropped CR takes no room: 75 chars + CR LF still fit in one piece.
      {"75 chars CR LF", a75 + "\r\n", {a75 + "\n"}},
      {"76 chars CR LF", a76 + "\r\n", {a76, "\n"}},
      {"lone CR", "a\rb\n\r", {"a\rb\n", "\r"}},
      {"CR CR LF", "a\r\r\nb", {"a\r\n", "b"}},
      {"CR LF split across reads", fill + b23 + "\r\nnext\n",
       join({fillPieces, {b23 + "\n", "next\n"}})},
      {"lone CR at end of read", fill + b23 + "\rc\n", join({fillPieces, {b23 + "\rc\n"}})},
      {"CR ending the file at end of read", fill + b23 + "\r", join({fillPieces, {b23 + "\r"}})},
      {"NUL bytes",
       std::string("a\0b\n\0\n", 6),
       {std::string("a\0b\n", 4), std::string("\0\n", 2)}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pieces = readFile(write(c.contents), 77);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
      EXPECT_EQ(pieces[i], c.pieces[i]) << "piece " << i;
  }
}

// Random text against glibc's fgets over the same text with every CR LF already made LF: the
// pieces must match for tiny and ordinary sizes, and for pieces longer than the internal buffer.
TEST_F(TextReaderTest, MatchesFgetsOnTranslatedText) {
  struct Run {
    int size;
    double newlineWeight;  // 0: one newline in 90000 bytes, so pieces outgrow the internal buffer
    double crWeight = 5;
  };
  std::mt19937 random(437);
  // Sizes 64, 65 and 80 with lines of about 50 bytes put line ends on both sides of the reader's
  // 64-byte search block and at the last byte of its 80-byte look.
  for (const Run run : {Run{2, 6}, Run{3, 6}, Run{7, 6}, Run{77, 6}, Run{64, 0.7, 0.25},
                        Run{65, 0.7, 0.25}, Run{80, 0.7, 0.25}, Run{70000, 0}}) {
    SCOPED_TRACE("size " + std::to_string(run.size));
    const char alphabet[] = {'a', 'b', '\r', '\0', ' ', '\n'};
    std::discrete_distribution<int> pick({30, 10, run.crWeight, 1, 5, run.newlineWeight});
    std::string contents;
    for (int i = 0; i < 200000; ++i) {
      contents += run.newlineWeight == 0 && i % 90000 == 89999 ? '\n' : alphabet[pick(random)];
    }
    std::string translated;
    for (std::size_t i = 0; i < contents.size(); ++i) {
      if (contents[i] == '\r' && i + 1 < contents.size() && contents[i + 1] == '\n') continue;
      translated += contents[i];
    }
    FILE* memory = std::tmpfile();
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(std::fwrite(translated.data(), 1, translated.size(), memory), translated.size());
    std::rewind(memory);
    const auto expected =
        readPieces([&](char* b, int n) { return std::fgets(b, n, memory); }, run.size);
    std::fclose(memory);
    EXPECT_EQ(readFile(write(contents), run.size), expected);
  }
}

// DOS files, UTF-8 files and code pages: the pieces the door gets, in UTF-8, cut by columns.
TEST_F(TextReaderTest, DosEndOfFileAndCharsetsComeBackAsUtf8Pieces) {
  struct Case {
    const char* name;
    std::string contents;
    JokeCharset charset;
    std::vector<std::string> pieces;
  };
  std::string boxes100, e75;
  for (int i = 0; i < 100; ++i) boxes100 += "\xe2\x95\x90";  // ═
  for (int i = 0; i < 75; ++i) e75 += "\xc3\xa9";            // é
  // 862 lines of 76 bytes and 23 more put the next byte at the very end of the first read.
  std::string fill;
  for (int i = 0; i < 862; ++i) fill += std::string(75, 'a') + "\n";
  const std::vector<std::string> fillPieces = repeat(std::string(75, 'a') + "\n", 862);
  const std::string b23(23, 'b');
  const std::vector<Case> cases = {
      {"^Z ends the file", "one\r\ntwo\r\n\x1a", JokeCharset::kAuto, {"one\n", "two\n"}},
      {"^Z mid-line, text after it",
       "ab\x1a"
       "cd\n_\n",
       JokeCharset::kAuto,
       {"ab"}},
      {"^Z first", "\x1a_\njoke\n", JokeCharset::kCp437, {}},
      {"BOM dropped", "\xef\xbb\xbf_\nJoke\n", JokeCharset::kAuto, {"_\n", "Joke\n"}},
      {"UTF-8",
       "caf\xc3\xa9 \xe2\x80\x9cok\xe2\x80\x9d\r\n",
       JokeCharset::kAuto,
       {"caf\xc3\xa9 \xe2\x80\x9cok\xe2\x80\x9d\n"}},
      {"75 UTF-8 characters fit one piece",
       e75 + "\n",
       JokeCharset::kAuto,
       {e75 + "\n"}},
      {"100 box characters: 76 and 24",
       boxes100 + "\n",
       JokeCharset::kAuto,
       {boxes100.substr(0, 76 * 3), boxes100.substr(76 * 3) + "\n"}},
      {"CP437 read as it is", "caf\x82 \xcd\xcd\n", JokeCharset::kAuto,
       {"caf\xc3\xa9 \xe2\x95\x90\xe2\x95\x90\n"}},
      {"asked cp437 reads UTF-8 bytes as CP437", "caf\xc3\xa9\n", JokeCharset::kCp437,
       {"caf\xe2\x94\x9c\xe2\x8c\x90\n"}},
      {"koi8-r", "\xf0\xd2\xc9\xd7\xc5\xd4\n", *parseJokeCharset("koi8-r"),
       {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n"}},  // Привет
      {"character cut by ^Z", "\xc3\x1a", JokeCharset::kAuto, {"\xe2\x94\x9c"}},
      {"decomposed accent in NFC", "e\xcc\x81!\n", JokeCharset::kAuto, {"\xc3\xa9!\n"}},
      {"a mark stays with its letter across the 76th column",
       std::string(75, 'a') + "e\xcc\x81\n", JokeCharset::kAuto,
       {std::string(75, 'a') + "\xc3\xa9", "\n"}},
      {"character across the first read's end", fill + b23 + "\xc3\xa9\n", JokeCharset::kAuto,
       join({fillPieces, {b23 + "\xc3\xa9\n"}})},
      {"three-byte character across it", fill + b23 + "\xe2\x95\x90\n", JokeCharset::kAuto,
       join({fillPieces, {b23 + "\xe2\x95\x90\n"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pieces = readDoorPieces(write(c.contents), c.charset);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i], c.pieces[i]) << "piece " << i;
    }
  }
}

// skipToSeparator against the pieces of `path` read one by one: the same count, the same
// separator piece, the same pieces after it; in buffers of `capacity` bytes (0: the piece's size).
void expectSkipMatchesEveryPiece(const std::string& path, const std::vector<std::string>& all,
                                 std::initializer_list<int32_t> limits,
                                 std::size_t capacity = kPieceBytes) {
  for (const int32_t limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    // By hand: a piece starts a line when the one before it ended with a newline, as the door
    // sees the piece: up to its first NUL.
    int32_t want = 0;
    std::size_t at = 0;
    for (bool lineStart = true; at < all.size(); ++at) {
      if (lineStart && all[at][0] == '_' && ++want == limit) break;
      lineStart = HostServices::endsLine(all[at].c_str());
    }
    auto reader = TextReader::open(path.c_str());
    ASSERT_NE(reader, nullptr);
    const std::size_t bytes = capacity == 0 ? 77 : capacity;
    std::vector<char> buffer(bytes + kGuard, kUntouched);
    EXPECT_EQ(reader->skipToSeparator(buffer.data(), 77, limit, true, capacity), want);
    auto rest = readPieces([&](char* b, int) { return reader->readLine(b, 77, capacity); },
                           static_cast<int>(bytes));
    if (want == limit) {
      ASSERT_LT(at, all.size());
      EXPECT_EQ(std::string(buffer.data(), all[at].size()), all[at]);
      EXPECT_EQ(rest, std::vector<std::string>(all.begin() + static_cast<long>(at) + 1, all.end()));
    } else {
      EXPECT_TRUE(rest.empty());
    }
  }
}

// On random text that crosses many reads.
TEST_F(TextReaderTest, SkipToSeparatorMatchesReadingEveryPiece) {
  std::mt19937 random(9);
  const char alphabet[] = {'a', '_', '\n', '\r', '\0', ' ', '\xc3'};
  std::discrete_distribution<int> pick({40, 4, 3, 1, 1, 5, 1});
  std::string contents;
  for (int i = 0; i < 300000; ++i) {
    // Now and then a rule of underscores or a line long enough to be cut.
    if (i % 5000 == 0) contents += "\n" + std::string(80 + i % 90, '_') + "\n";
    if (i % 7001 == 0) contents += std::string(150, 'x') + "_x\n";
    contents += alphabet[pick(random)];
  }
  const std::string path = write(contents);
  expectSkipMatchesEveryPiece(path, readDoorPieces(path), {1, 2, 3, 50, 400, 1000000});
}

// Lines that hold NUL bytes and run over several reads, as a file zeroed after a crash has:
// each is passed piece by piece, the NUL anywhere in it, separators right after it.
TEST_F(TextReaderTest, SkipOverLongLinesWithNulsMatchesReadingEveryPiece) {
  const std::size_t read = TextReader::kBufferSize;
  const std::string nuls(2 * read + 5, '\0');
  const std::string contents = "_\n" + nuls + "\n_a\n" + std::string(read + 3, 'y') +
                               std::string(1, '\0') + "\n_b\n" + "x" + nuls + "_\n" + "_c\n" +
                               std::string(3, '\0') + std::string(read, 'z') + "\n_d\n" + nuls;
  const std::string path = write(contents);
  expectSkipMatchesEveryPiece(path, readDoorPieces(path), {1, 2, 3, 4, 5, 6});
}

// A NUL line with characters above ASCII: its pieces are cut by columns, which are not its
// bytes, so where they start is known only by following them from the line's start, even when
// that start lies in an earlier read than the NUL.
TEST_F(TextReaderTest, SkipOverNulLinesWithWideCharactersMatchesReadingEveryPiece) {
  const std::size_t read = TextReader::kBufferSize;
  // Jokes of rules and long lines up to 3 bytes before the first read's end, mid-line.
  const std::string joke = std::string(80, '_') + "\nfiller joke\n" + std::string(100, 'f') +
                           "\n_\n" + std::string(70, '.') + "\n";
  std::string lead;
  while (lead.size() < read) lead += joke;
  lead.resize(read - 3);
  const std::string tail = "_b\n_\n\xc3\xa9t\xc3\xa9\n";
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string contents;
  };
  const std::vector<Case> cases = {
      {"NULs and bytes that are no UTF-8 from the read's end, twice in a piece",
       lead + "a\x0f\x05" + nul + nul + "\x9f" + std::string(41, 'a') + "\x0f\x05" + nul + nul +
           "\x9f" + std::string(37, 'a') + tail},
      {"a NUL line longer than a read, started before the first read's end",
       lead.substr(0, lead.size() - 25) + std::string(20, 'f') + "\xc3\xa9" + std::string(6, 'f') +
           std::string(read + 7, '\0') + "\xc3\xa9" + std::string(83, 'a') + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.contents);
    expectSkipMatchesEveryPiece(path, readDoorPieces(path), {1, 2, 490, 491, 492, 493, 1000000});
    // No more bytes than columns: a piece of wide characters holds fewer of them.
    expectSkipMatchesEveryPiece(path, readFile(path, 77), {1, 2, 490, 491, 492, 493, 1000000}, 0);
  }
}

// A pass over lines of NULs, piece by piece, costs about what a pass over text does: each piece
// once, not the rest of its read again. Timed against text of the same size read by the same
// reader, best of three each, so only the ratio counts; it was over 200 before.
TEST_F(TextReaderTest, LinesOfNulsArePassedInLinearTime) {
  constexpr std::size_t kSize = 8 * 1024 * 1024;
  const std::string nulPath = dir_ + "/nuls";
  {
    std::ofstream(nulPath, std::ios::binary).close();
    std::filesystem::resize_file(nulPath, kSize);  // sparse: read back as NULs
  }
  std::string text;
  while (text.size() < kSize) text += "A line of a joke, about as long as they come.\n_\n";
  const std::string textPath = write(text);
  auto pass = [](const std::string& path) {
    auto reader = TextReader::open(path.c_str());
    char buffer[77];
    const auto start = std::chrono::steady_clock::now();
    reader->skipToSeparator(buffer, sizeof buffer, INT32_MAX, true);
    return std::chrono::steady_clock::now() - start;
  };
  auto best = [&](const std::string& path) {
    auto fastest = pass(path);
    for (int i = 0; i < 2; ++i) fastest = std::min(fastest, pass(path));
    return std::chrono::duration<double>(fastest).count();
  };
  const double nulSeconds = best(nulPath), textSeconds = best(textPath);
  EXPECT_LT(nulSeconds, 40 * textSeconds + 0.05)
      << "NULs " << nulSeconds << " s, text " << textSeconds << " s";
}

// The host's look at stops and limits: before every read, whichever pass is reading, and a
// throw from it ends the pass.
TEST_F(TextReaderTest, LooksUpBeforeEveryRead) {
  constexpr std::size_t kReads = 40;
  std::string text;
  while (text.size() < kReads * TextReader::kBufferSize) text += "_\nsome text\n";
  const std::string textPath = write(text);
  const std::string nulPath = write(std::string(kReads * TextReader::kBufferSize, '\0'));
  struct Ended {};
  for (const std::string& path : {textPath, nulPath}) {
    for (const bool skip : {false, true}) {
      SCOPED_TRACE(std::string(path == nulPath ? "NULs" : "text") + (skip ? ", skip" : ", read"));
      std::unique_ptr<TextReader> reader;
      char buffer[77];
      auto passAll = [&] {
        if (skip) {
          reader->skipToSeparator(buffer, sizeof buffer, INT32_MAX, true);
        } else {
          while (reader->readLine(buffer, sizeof buffer) != nullptr) {
          }
        }
      };
      std::size_t looks = 0;
      reader = TextReader::open(path.c_str());
      reader->setBeforeRead([&] { ++looks; });
      passAll();
      EXPECT_GE(looks, kReads);
      looks = 0;
      reader = TextReader::open(path.c_str());
      reader->setBeforeRead([&] {
        if (++looks == 3) throw Ended{};
      });
      EXPECT_THROW(passAll(), Ended);
      EXPECT_EQ(looks, 3u);
    }
  }
}

// A pass that counts the separators leaves marks; later passes over the same file start from
// them and must find exactly what a reader without marks finds.
TEST_F(TextReaderTest, SeparatorIndexGivesTheSameAnswersFromItsMarks) {
  std::mt19937 random(1031);
  std::string contents = "heading\n";
  std::uniform_int_distribution<int> lines(0, 6), width(0, 90);
  for (int joke = 0; joke < 60000; ++joke) {
    contents += joke % 7 == 0 ? std::string(80, '_') + "\r\n" : "_\n";
    for (int n = lines(random); n > 0; --n) contents += std::string(width(random), 'a') + "\n";
  }
  const std::string path = write(contents);  // about 7 MiB: many marks
  SeparatorIndex index;
  char buffer[77];
  const int32_t total = TextReader::open(path.c_str(), nullptr, JokeCharset::kAuto, &index)
                            ->skipToSeparator(buffer, 77, INT32_MAX, true);
  ASSERT_EQ(total, 60000);
  ASSERT_GT(index.count, 50u);
  for (const int32_t limit : {1, 2, 17, 29999, 59999, 60000, 60001}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    auto marked = TextReader::open(path.c_str(), nullptr, JokeCharset::kAuto, &index);
    auto plain = TextReader::open(path.c_str());
    char a[77], b[77];
    ASSERT_EQ(marked->skipToSeparator(a, 77, limit, true),
              plain->skipToSeparator(b, 77, limit, true));
    if (limit > total) continue;
    EXPECT_STREQ(a, b);
    // A few pieces of the joke, then the rest of the file passed over from the middle of it.
    for (int i = 0; i < 3; ++i) {
      const char* pa = marked->readLine(a, 77);
      const char* pb = plain->readLine(b, 77);
      ASSERT_EQ(pa == nullptr, pb == nullptr);
      if (pa != nullptr) {
        EXPECT_STREQ(a, b);
      }
    }
    EXPECT_EQ(marked->skipToSeparator(a, 77, INT32_MAX, HostServices::endsLine(a)),
              plain->skipToSeparator(b, 77, INT32_MAX, HostServices::endsLine(b)));
  }
}

// The marks hold for the file as it was: rewritten to the same size, its new time stamp makes
// the next reader read it afresh, and so does another charset.
TEST_F(TextReaderTest, SeparatorIndexIsForgottenWhenTheFileChanges) {
  std::string contents;
  for (int joke = 0; joke < 40000; ++joke) contents += "_\n" + std::string(60, 'j') + "\n";
  const std::string path = write(contents);
  SeparatorIndex index;
  char buffer[77];
  ASSERT_EQ(TextReader::open(path.c_str(), nullptr, JokeCharset::kAuto, &index)
                ->skipToSeparator(buffer, 77, INT32_MAX, true),
            40000);
  // Every separator line turned into an ordinary one, same length.
  std::string changed = contents;
  for (std::size_t at = 0; (at = changed.find("_\n", at)) != std::string::npos; at += 2) {
    changed[at] = 'x';
  }
  const auto stamp = std::filesystem::last_write_time(path);
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << changed; }
  // An edit moves the time stamp on, if only by the file system's tick; made sure of here.
  std::filesystem::last_write_time(path, stamp + std::chrono::seconds(1));
  EXPECT_EQ(TextReader::open(path.c_str(), nullptr, JokeCharset::kAuto, &index)
                ->skipToSeparator(buffer, 77, INT32_MAX, true),
            0);
  // The charset asked for is part of what the marks were taken with.
  EXPECT_EQ(TextReader::open(path.c_str(), nullptr, JokeCharset::kUtf8, &index)
                ->skipToSeparator(buffer, 77, INT32_MAX, true),
            0);
}

TEST_F(TextReaderTest, SkipFromMidLinePassesTheRestOfIt) {
  auto reader = TextReader::open(write("_one\n_two\nx_no\n_three\n").c_str());
  ASSERT_NE(reader, nullptr);
  char buffer[77];
  EXPECT_EQ(reader->skipToSeparator(buffer, 77, 1, false), 1);
  EXPECT_STREQ(buffer, "_two\n");
  EXPECT_EQ(reader->skipToSeparator(buffer, 77, 5, false), 1);  // _three only, then the end
  EXPECT_EQ(reader->readLine(buffer, 77), nullptr);
}

TEST_F(TextReaderTest, TooSmallBufferGivesNothing) {
  auto reader = TextReader::open(write("abc\n").c_str());
  ASSERT_NE(reader, nullptr);
  char buffer[2] = {'x', 'x'};
  EXPECT_EQ(reader->readLine(buffer, 1), nullptr);
  EXPECT_EQ(reader->readLine(buffer, 0), nullptr);
  EXPECT_EQ(reader->readLine(nullptr, 10), nullptr);
  EXPECT_EQ(reader->readLine(buffer, 2), buffer);
  EXPECT_STREQ(buffer, "a");
}

TEST_F(TextReaderTest, UnopenablePathsGiveNoReader) {
  int error = 0;
  EXPECT_EQ(TextReader::open(dir_.c_str(), &error), nullptr);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(TextReader::open((dir_ + "/missing").c_str(), &error), nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(TextReader::open(nullptr, &error), nullptr);
  EXPECT_EQ(error, EINVAL);
  EXPECT_EQ(TextReader::open((dir_ + "/missing").c_str()), nullptr);
#ifndef _WIN32
  // Neither waits: a FIFO with no writer, a device with no end.
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    EXPECT_EQ(TextReader::open(path.c_str(), &error), nullptr) << path;
    EXPECT_EQ(error, TextReader::kNotRegularFile) << path;
  }
#endif
}

#ifndef _WIN32

// Reading this process's memory from address 0 fails with EIO: a read error must end the file
// rather than hang or hand back stale bytes.
TEST_F(TextReaderTest, ReadErrorEndsTheFile) {
  auto reader = TextReader::open("/proc/self/mem");
  if (reader == nullptr) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  char buffer[77];
  EXPECT_EQ(reader->readLine(buffer, sizeof buffer), nullptr);
  EXPECT_EQ(reader->readLine(buffer, sizeof buffer), nullptr);
}

TEST_F(TextReaderTest, TenMebibyteLineKeepsMemoryFlat) {
  constexpr std::size_t kLength = 10 * 1024 * 1024;
  const std::string path = dir_ + "/long";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(1024 * 1024, 'x');
    for (std::size_t written = 0; written < kLength; written += chunk.size()) out << chunk;
    out << '\n';
  }

  auto reader = TextReader::open(path.c_str());
  ASSERT_NE(reader, nullptr);
  char buffer[77];
  const std::size_t before = mallinfo2().uordblks;
  std::size_t peak = before;
  std::size_t pieces = 0, total = 0;
  bool allX = true;
  std::string last;
  while (reader->readLine(buffer, sizeof buffer) != nullptr) {
    const std::size_t length = std::strlen(buffer);
    total += length;
    last.assign(buffer, length);
    if (++pieces % 4096 == 0) peak = std::max(peak, mallinfo2().uordblks);
    if (length != 76) continue;
    allX =
        allX && std::string_view(buffer, length).find_first_not_of('x') == std::string_view::npos;
  }
  EXPECT_TRUE(allX);
  EXPECT_EQ(pieces, kLength / 76 + 1);
  EXPECT_EQ(total, kLength + 1);
  EXPECT_EQ(last, std::string(kLength % 76, 'x') + "\n");
  EXPECT_LT(peak - before, 256u * 1024) << "heap grew while reading one long line";
}
#endif  // FIFOs, /dev/zero, /proc and glibc's heap figures are POSIX's

}  // namespace
}  // namespace gag
