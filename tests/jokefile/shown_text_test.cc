#include "jokefile/shown_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jokefile/joke_lines.h"
#include "text_checks.h"
#include "wire/joke_piece.h"
#include "wire/output_encoder.h"

namespace gag::test {
namespace {

using jokes::JokeCharset;
using jokes::ShownChar;
using jokes::ShownTextDecoder;

// What the tool writes for `bytes` in CP437, read byte by byte, lines ending in LF as the
// importer reads them: the text and the charset.
std::pair<std::string, JokeCharset> shown(const std::string& bytes, JokeCharset charset) {
  ShownTextDecoder decoder(charset);
  jokes::TextLine read;
  ShownChar out[4];
  auto add = [&](int count) {
    for (int i = 0; i < count; ++i) {
      if (out[i].codePoint == '\n' && !read.empty() && read.back().codePoint == '\r') {
        read.pop_back();
      }
      read.push_back(out[i]);
    }
  };
  for (const char b : bytes) add(decoder.push(static_cast<unsigned char>(b), out));
  add(decoder.finish(out));
  uint64_t dropped = 0;
  std::string text;
  for (const ShownChar& c : jokes::inCodePage(read, CodePage::kCp437, dropped)) {
    text += static_cast<char>(c.cp437);
  }
  return {text, decoder.charset()};
}

// What a CP437 caller of the door gets for `bytes`: the text the reader's pieces hold, encoded
// for the caller.
std::pair<std::string, JokeCharset> door(const std::string& bytes, JokeCharset charset,
                                         std::size_t /*chunk*/) {
  JokeDecoder decoder(charset);
  std::string copy = bytes;
  decoder.decode(copy.data(), copy.size(), copy.data(), true);
  OutputEncoder encoder(EncoderOptions{});
  encoder.append(decodeJokeText(charset, bytes));
  return {encoder.pending(), decoder.charset()};
}

// The checker counts what the door shows only if the two decoders agree on every file: random
// files of the pieces that decide things (a BOM, well-formed and broken sequences, CP437 bytes,
// combining marks, joiners, stand-ins of several characters, line ends), in every charset, read in chunks of several sizes.
TEST(ShownText, AgreesWithTheDoorsDecoderOnRandomFiles) {
  const std::vector<std::string> pieces = {"a",
                                           " ",
                                           "\n",
                                           "\r\n",
                                           "_",
                                           "\xef\xbb\xbf",
                                           "\xef\xbb",
                                           "\xc3\xa9",
                                           "\xc3",
                                           "\xe2\x94",
                                           "\xe2\x94\x80",
                                           "\xf0\x9f\x98\x80",
                                           "\x80",
                                           "\xff",
                                           "\xc0\xaf",
                                           "\xed\xa0\x80",
                                           "\xcc\x81",
                                           "\xe2\x80\x8b",
                                           "\x82",
                                           "\xf4\x90",
                                           "\xc5\x93",
                                           "\xe2\x80\xa6",
                                           "\xe2\x80\x8d",
                                           "\xf0\x9f\x87\xab",
                                           "\xe4\xb8\xad"};
  std::mt19937 random(20261222);
  for (int file = 0; file < 3000; ++file) {
    std::string bytes;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) bytes += pieces[random() % pieces.size()];
    for (const JokeCharset charset :
         {JokeCharset::kAuto, JokeCharset::kCp437, JokeCharset::kUtf8}) {
      const auto mine = shown(bytes, charset);
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
        const auto theirs = door(bytes, charset, chunk);
        ASSERT_EQ(printable(mine.first), printable(theirs.first))
            << printable(bytes) << " as " << jokeCharsetName(charset) << ", chunk " << chunk;
        ASSERT_EQ(mine.second, theirs.second) << printable(bytes);
      }
    }
  }
}

}  // namespace
}  // namespace gag::test
