/*
 * Builds repeatable pseudo-random joke text a line at a time, into a string or straight to disk.
 * One generator object carries the random state and the count of lines left in the current joke,
 * so its calls must run in sequence. Both public functions drive it alike and stop at the first
 * line that would pass the byte limit, so equal arguments give equal bytes.
 */
#include "fortune_text.h"

#include <cstdio>
#include <memory>
#include <string_view>

namespace gag::bench {

namespace {

// No word starts with "_", so a joke line cannot be taken for a separator.
constexpr std::string_view kWords[] = {
    "the",    "sysop",  "caller", "modem", "board",   "door",  "node", "baud",   "carrier",
    "lost",   "again",  "packet", "mail",  "echo",    "net",   "file", "upload", "ratio",
    "credit", "time",   "limit",  "joke",  "night",   "phone", "bill", "mother", "cat",
    "coffee", "pizza",  "said",   "why",   "because", "a",     "of",   "and",    "never",
    "ANSI",   "screen", "blue",   "beep",  "hang",    "up",    "busy", "signal", "FidoNet",
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
constexpr std::string_view kRussianWords[] = {
    "сисоп",  "звонок", "модем",   "доска",  "дверь",   "узел",   "бод",    "несущая",
    "опять",  "пакет",  "почта",   "эхо",    "сеть",    "файл",   "время",  "лимит",
    "шутка",  "ночь",   "телефон", "счёт",   "мама",    "кот",    "кофе",   "пицца",
    "сказал", "почему", "потому",  "и",      "никогда", "экран",  "синий",  "гудок",
    "занято", "сигнал", "ФидоНет", "ANSI",   "а",       "в",      "но",     "да",
};
constexpr std::size_t kRussianWordCount = sizeof kRussianWords / sizeof kRussianWords[0];

// Characters of UTF-8 `text` from byte `from` on: bytes that start one.
std::size_t charactersFrom(const std::string& text, std::size_t from) {
  std::size_t count = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    // UTF-8 continuation bytes look like 10xxxxxx and are not counted: "да" is four bytes but adds
    // 2.
    count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  }
  return count;
}

// A small fast generator: the text only has to look varied and be the same every run.
class Rng {
 public:
  // A xorshift state of 0 would stay 0 for good; the + 1 makes seed 0 start from 1.
  explicit Rng(uint32_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 11);
  }
  /// Uniform enough in [low, high].
  std::size_t between(std::size_t low, std::size_t high) { return low + next() % (high - low + 1); }

 private:
  uint64_t state_;
};

// Produces the text one whole line at a time.
class FortuneLines {
 public:
  FortuneLines(uint32_t seed, bool crlf, bool utf8)
      : rng_(seed), end_(crlf ? "\r\n" : "\n"), utf8_(utf8) {}

  /// Appends the next line and its line end to `out`.
  void next(std::string& out) {
    const std::size_t length = rng_.between(20, 75);
    // The count starts at 0, so the text opens with a separator.
    if (linesLeft_ == 0) {
      out.append(length, '_');
      linesLeft_ = rng_.between(1, 6);
    } else {
      const std::size_t start = out.size();
      if (utf8_) {
        // Measured in characters, and cut between them.
        while (charactersFrom(out, start) < length) {
          out.append(kRussianWords[rng_.next() % kRussianWordCount]);
          out.push_back(' ');
        }
        // Each pass steps over one lead byte and its continuation bytes: 2 bytes for a Cyrillic
        // letter, 1 for a space. The loop above has put in at least `length` characters, so `at`
        // stays within `out`.
        std::size_t at = start;
        for (std::size_t kept = 0; kept < length; ++kept) {
          ++at;
          while (at < out.size() && (static_cast<unsigned char>(out[at]) & 0xC0) == 0x80) ++at;
        }
        out.resize(at);
      } else {
        while (out.size() - start < length) {
          out.append(kWords[rng_.next() % kWordCount]);
          out.push_back(' ');
        }
        out.resize(start + length);
      }
      // The cut can fall right after a word; swapping the space for a dot keeps the length and
      // leaves no trailing blank.
      if (out.back() == ' ') out.back() = '.';
      --linesLeft_;
    }
    out.append(end_);
  }

 private:
  Rng rng_;
  std::string_view end_;
  bool utf8_;
  std::size_t linesLeft_ = 0;  // lines of the current joke still to come; 0: a separator next
};

}  // namespace

std::string fortuneText(std::size_t bytes, uint32_t seed, bool crlf, bool utf8) {
  FortuneLines lines(seed, crlf, utf8);
  std::string text, line;
  text.reserve(bytes);
  for (;;) {
    line.clear();
    lines.next(line);
    // A separator takes at least 21 bytes with its LF, so a smaller limit gives an empty string.
    if (text.size() + line.size() > bytes) return text;
    text += line;
  }
}

bool writeFortuneFile(const std::string& path, std::size_t bytes, uint32_t seed, bool crlf,
                      bool utf8) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                       &std::fclose);
  if (!file) return false;
  constexpr std::size_t kChunk = 1 << 20;
  FortuneLines lines(seed, crlf, utf8);
  std::string chunk, line;
  std::size_t written = 0;
  bool full = false;
  while (!full) {
    chunk.clear();
    while (chunk.size() < kChunk) {
      line.clear();
      lines.next(line);
      // Counts the bytes on disk, those waiting in the chunk and the new line. When it doesn't
      // fit, the partial chunk is still written below before the outer loop ends.
      if (written + chunk.size() + line.size() > bytes) {
        full = true;
        break;
      }
      chunk += line;
    }
    if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size()) return false;
    written += chunk.size();
  }
  // Closing flushes what stdio still buffers, so a late write error shows up here; release() keeps
  // the deleter from closing the file twice.
  return std::fclose(file.release()) == 0;
}

}  // namespace gag::bench
