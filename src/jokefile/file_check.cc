// One class past 300 lines on purpose: the checker follows one file character by character, and
// every step below reads and writes the same state (the line, the joke, the cluster in hand).
// Its wording is in check_wording, its code-page guess in code_page_guess.
#include "jokefile/file_check.h"

#include "jokefile/check_wording.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "wire/terminal_text.h"

namespace gag::jokes {
namespace {

constexpr unsigned char kEndOfFile = 0x1a;
constexpr unsigned char kTelnetCommand = 0xff;

// Bytes of `p` up to `end` that are printable ASCII (0x20 to 0x7E), from the first.
std::size_t printableRun(const unsigned char* p, const unsigned char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  const unsigned char* at = p;
  // Eight at a time: a byte below 0x20, at 0x7F or above 0x7F sets a high bit. Joke text is
  // nearly all such runs, and this is what a check of a large file spends its time on.
  while (end - at >= 8) {
    uint64_t w;
    std::memcpy(&w, at, 8);
    const uint64_t below = (w - kOnes * 0x20) & ~w;
    const uint64_t del = w ^ (kOnes * 0x7f);
    const uint64_t isDel = (del - kOnes) & ~del;
    if (((below | isDel) & kHighs) != 0 || (w & kHighs) != 0) break;
    at += 8;
  }
  while (at < end && *at >= 0x20 && *at < 0x7f) ++at;
  return static_cast<std::size_t>(at - p);
}

// What the checker needs of a character of the Basic Multilingual Plane that is a cluster alone
// as NFC leaves it, asked once: a file of Cyrillic or Greek asks it of every character.
struct Alone {
  bool simple;            // no mark, joiner or emoji; NFC leaves it; takes a column or two
  bool cp437Exact;        // CP437 has it
  std::uint8_t utf8Columns;
  std::uint8_t cp437Columns;
};
const std::array<Alone, 0x10000>& aloneTable() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<Alone, 0x10000>>();
    std::string bytes;
    for (char32_t c = 0; c < 0x10000; ++c) {
      const CharInfo info = charInfo(c);
      const std::u32string_view one(&c, 1);
      bytes.clear();
      encodeCluster(TerminalCharset{}, one, bytes);
      (*t)[c] = {info.grapheme == GraphemeBreak::kOther && !info.pictographic && !info.nfcMaybe &&
                     info.combiningClass == 0 && info.width > 0,
                 unicodeToCodePage(CodePage::kCp437, c).has_value(),
                 static_cast<std::uint8_t>(clusterWidth(one)),
                 static_cast<std::uint8_t>(bytes.size())};
    }
    return t;
  }();
  return *table;
}

}  // namespace

FileChecker::FileChecker(JokeCharset charset, Sink sink)
    : decoder_(charset), sink_(std::move(sink)), forcedCp437_(charset == JokeCharset::kCp437) {}

void FileChecker::report(uint64_t line, bool warning, std::string message) {
  if (warning) ++warnings_;
  sink_(Finding{line, warning, std::move(message)});
}

void FileChecker::feed(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  ShownChar out[4];
  while (p < end) {
    if (ended_) {
      afterEnd_ += static_cast<uint64_t>(end - p);
      return;
    }
    // Most bytes are printable ASCII in the middle of a line: they only count.
    if (chars_ > 0 && !pendingCr_ && decoder_.idle() && *p >= 0x20 && *p < 0x7f) {
      const std::size_t run = printableRun(p, end);
      if (!visible_) {
        for (std::size_t i = 0; i < run && !visible_; ++i) visible_ = p[i] != ' ';
      }
      percentOnly_ = false;
      heldCount_ = 0;
      chars_ += run;
      pieces_.singles(run);
      if (!separator_ && jokes_ > 0) {
        guess_.asciiRun(std::string_view(reinterpret_cast<const char*>(p), run));
      }
      p += run;
      // Each printable ASCII character starts a cluster of one column; only the last can grow.
      endCluster();
      cluster_ = p[-1];
      clusterColumns_ = 1;
      afterSimple_ = true;
      continue;
    }
    // A whole UTF-8 character in hand needs no holding back.
    if (*p >= 0x80 && !pendingCr_) {
      ShownChar c;
      if (const std::size_t used = decoder_.decodeWhole(p, static_cast<std::size_t>(end - p), c)) {
        p += used;
        // A character CP437 has, in the middle of a line, only counts too.
        if (chars_ > 0 && c.exact && !c.malformed && c.cp437 != kTelnetCommand) {
          chars_ += place(advance(c));
          visible_ = true;
          percentOnly_ = false;
          if (!separator_ && jokes_ > 0) countBeyondAscii(c);
        } else {
          onLineChar(c);
        }
        continue;
      }
    }
    const int count = decoder_.push(*p++, out);
    for (int i = 0; i < count && !ended_; ++i) onChar(out[i]);
  }
}

void FileChecker::onChar(const ShownChar& c) {
  if (pendingCr_) {
    pendingCr_ = false;
    if (c.cp437 == '\n' && c.exact) {
      endLine(true);
      return;
    }
    // A CR not followed by LF reaches the caller as it is.
    if (!separator_ && jokes_ > 0) {
      if (tally_.loneCrs++ == 0) tally_.firstLoneCr = chars_ + 1;
    }
    onLineChar(ShownChar{'\r', '\r', true, false});
  }
  if (c.codePoint == '\n') {
    endLine(true);
  } else if (c.codePoint == '\r') {
    pendingCr_ = true;
  } else if (c.codePoint == kEndOfFile) {
    ended_ = true;
    endLine_ = lineNo_;
  } else {
    onLineChar(c);
  }
}

void FileChecker::onLineChar(const ShownChar& c) {
  // A mark or format character takes no column, but it is the line's first byte to the door: a
  // '_' after it starts no separator.
  const uint64_t columns = place(advance(c));
  const bool dropped = c.dropped;  // no byte of it reaches a CP437 caller
  if (dropped && chars_ == 0) markFirst_ = true;
  if (!dropped) {
    if (chars_ == 0) {
      if (!continues_) separator_ = c.cp437 == '_' && !markFirst_;
      percentOnly_ = c.cp437 == '%';
    } else {
      percentOnly_ = false;
    }
  }
  chars_ += columns;
  if (!dropped) {
    if (c.cp437 != ' ') visible_ = true;
    if (c.cp437 == 0) lastNul_ = chars_;
  }
  // Only what the door shows matters: the heading and separator lines are never sent.
  if (separator_ || jokes_ == 0) return;
  const uint64_t column = dropped ? chars_ + 1 : chars_;
  if (dropped) {
    // No byte reaches the door for it: no tab, NUL or control byte either.
  } else if (c.cp437 == '\t') {
    if (tally_.tabs++ == 0) tally_.firstTab = column;
  } else if (c.cp437 == 0) {
    if (tally_.nuls++ == 0) tally_.firstNul = column;
  } else if ((c.cp437 < 0x20 || c.cp437 == 0x7f) && c.cp437 != '\r') {
    if (tally_.controls++ == 0) {
      tally_.firstControl = column;
      tally_.controlByte = c.cp437;
    }
  }
  if (c.malformed) {
    if (tally_.malformed++ == 0) {
      tally_.firstMalformed = column;
      tally_.malformedByte = c.cp437;
    }
  }
  if (c.codePoint >= 0x80 && !dropped) {
    countBeyondAscii(c);
  } else if (c.codePoint < 0x80) {
    guess_.ascii(c.codePoint);
  }
  if (dropped && decoder_.charset() == JokeCharset::kUtf8) guess_.spoil();
  if (decoder_.charset() == JokeCharset::kCp437 && !dropped) watchForUtf8(c.cp437, column);
  if (c.cp437 == kTelnetCommand) {
    if (tally_.telnetBytes++ == 0) {
      tally_.firstTelnetByte = column;
      tally_.telnetFromUtf8 = decoder_.charset() == JokeCharset::kUtf8;
    }
  }
}

// A file read as CP437 (its first non-ASCII bytes were not UTF-8) that holds UTF-8 further on
// shows those characters as two or three CP437 ones each: the bytes are followed as the UTF-8
// reader would, and a complete character is reported.
void FileChecker::watchForUtf8(unsigned char byte, uint64_t column) {
  if (byte < 0x80) {
    heldCount_ = 0;
    return;
  }
  if (heldCount_ > 0 && (byte & 0xc0) == 0x80) {
    held_[heldCount_++] = byte;
    const Utf8Char c = readUtf8(std::string_view(reinterpret_cast<const char*>(held_),
                                                 static_cast<std::size_t>(heldCount_)));
    if (c.status == Utf8Char::Status::kCutShort) return;
    const int heldCount = heldCount_;
    heldCount_ = 0;
    // Only characters UTF-8 text is full of (accented letters, punctuation, box drawing): CP437
    // art has many byte pairs that are UTF-8 of something else (DB B2, "█▓", is U+06F2).
    const char32_t u = c.codePoint;
    const bool likely =
        (u >= 0xa0 && u <= 0xff) || (u >= 0x2010 && u <= 0x205f) || (u >= 0x2500 && u <= 0x259f);
    if (c.status == Utf8Char::Status::kChar && likely) utf8LookBytes_ += heldCount;
    if (c.status == Utf8Char::Status::kChar && likely && tally_.utf8Looks++ == 0) {
      tally_.firstUtf8Look = heldColumn_;
      tally_.utf8LookChar = c.codePoint;
    }
    return;
  }
  held_[0] = byte;
  heldCount_ = 1;
  heldColumn_ = column;
}

void FileChecker::endLine(bool hasNewline) {
  endCluster();
  guess_.lineEnd();
  pieces_.end(hasNewline);
  if (separator_ && continues_) {
    // More of a separator line: never shown, no joke of its own.
  } else if (separator_) {
    if (jokes_ == 0 && headingLines_ > 0) {
      report(headingFirst_, false, headingNote(headingFirst_, headingLast_));
    }
    if (jokes_ > 0) endJoke();
    ++jokes_;
    jokeLine_ = lineNo_;
    jokeRows_ = 0;
    jokeVisible_ = false;
  } else if (jokes_ == 0) {
    if (visible_ || chars_ > 0) {
      if (headingLines_++ == 0) headingFirst_ = lineNo_;
      headingLast_ = lineNo_;
    }
    if (percentOnly_ && chars_ == 1) ++percentLines_;
  } else {
    // A last line of marks alone takes no column, but it is a piece, and a row.
    jokeRows_ += chars_ == 0 && markFirst_ && !hasNewline ? 1 : pieces_.rows();
    jokeVisible_ = jokeVisible_ || visible_;
    if (percentOnly_ && chars_ == 1) ++percentLines_;
    for (std::string& warning : lineWarnings(chars_, pieces_, tally_, forcedCp437_)) {
      report(lineNo_, true, std::move(warning));
    }
  }
  // The door hands each piece on as a C string and asks whether it ends its line by the byte
  // before its NUL: a NUL in the piece that holds the line end makes the next line a
  // continuation of this one, never a separator of its own.
  continues_ = hasNewline && !pieces_.lineEndAlone() && lastNul_ > pieces_.lastFrom();
  pieces_.clear();
  ++lineNo_;
  chars_ = 0;
  markFirst_ = false;
  lastNul_ = 0;
  separator_ = continues_ && separator_;
  visible_ = percentOnly_ = false;
  heldCount_ = 0;
  tally_ = LineTally{};
  breaks_ = ClusterBreaks();
  afterSimple_ = false;
  clusterColumns_ = 0;
}

void FileChecker::endJoke() {
  std::string warning = jokeWarning(jokes_, jokeRows_, jokeVisible_);
  if (!warning.empty()) report(jokeLine_, true, std::move(warning));
}

void FileChecker::finish() {
  if (!ended_) {
    ShownChar out[4];
    const int count = decoder_.finish(out);
    for (int i = 0; i < count && !ended_; ++i) onChar(out[i]);
  }
  if (pendingCr_) {
    pendingCr_ = false;
    if (!separator_ && jokes_ > 0 && tally_.loneCrs++ == 0) tally_.firstLoneCr = chars_ + 1;
    onLineChar(ShownChar{'\r', '\r', true, false});
  }
  // A last line of marks alone is still a piece the door reads, and a row.
  if (chars_ > 0 || markFirst_) {
    endLine(false);
  }
  if (jokes_ > 0) endJoke();
  if (decoder_.sawByteOrderMark()) report(1, true, byteOrderMarkWarning());
  reportCodePageHint();
  if (ended_ && afterEnd_ > 0) report(endLine_, true, afterEndWarning(afterEnd_));
  if (jokes_ == 0) {
    report(1, true, noJokeWarning(percentLines_));
  } else if (percentLines_ > jokes_) {
    report(1, true, fortuneLikeWarning(percentLines_, jokes_));
  } else if (jokes_ > kMostJokes) {
    report(1, true, tooManyJokesWarning(jokes_));
  }
}

std::string FileChecker::summary() const {
  return summaryLine(jokes_, decoder_.charset(), warnings_);
}

std::string FileChecker::shares() const {
  return sharesLine(beyondAscii_, cp437Exact_, utf8Exact_);
}

void FileChecker::countBeyondAscii(const ShownChar& c) {
  if (decoder_.charset() == JokeCharset::kCp437) {
    if (c.cp437 >= 0x80) guess_.high(c.cp437);
  } else if (c.exact && !c.malformed && c.cp437 >= 0x80) {
    // UTF-8 text made only of what CP437 has may be a file in another page read as CP437 and
    // written out again: its box pieces and symbols are the other page's letters.
    guess_.high(c.cp437);
  } else {
    guess_.spoil();
  }
}

// The columns `c` adds to the line as the door lays it out for the caller the file is for (a
// UTF-8 terminal for a UTF-8 file, else CP437): a grapheme cluster at a time, in NFC, so a mark
// or a joiner may add none and a wide character two.
uint64_t FileChecker::advance(const ShownChar& c) {
  const Alone* alone = c.codePoint < 0x10000 ? &aloneTable()[c.codePoint] : nullptr;
  const bool simple = alone != nullptr && alone->simple;
  bool starts = true;  // between two simple characters a cluster always ends
  if (!afterSimple_ || !simple) {
    if (afterSimple_) {
      // The breaks were not told of the simple character before: any such one leaves them alike.
      breaks_ = ClusterBreaks();
      breaks_.before('a');
    }
    starts = breaks_.before(c.codePoint);
  }
  afterSimple_ = false;
  startedCluster_ = starts;
  if (starts) {
    endCluster();
    clusterColumns_ = 0;
    if (simple) {
      cluster_ = c.codePoint;
      clusterMalformed_ = c.malformed;
      clusterColumns_ = decoder_.charset() == JokeCharset::kUtf8 ? alone->utf8Columns
                                                                 : alone->cp437Columns;
      afterSimple_ = true;
      return clusterColumns_;
    }
  }
  cluster_ += c.codePoint;
  clusterMalformed_ = clusterMalformed_ || c.malformed;
  // Most characters are a cluster alone that NFC leaves as it is.
  const bool asIs = cluster_.size() == 1 && !charInfo(c.codePoint).nfcMaybe;
  if (!asIs) {
    nfc_.clear();
    appendNfc(cluster_, nfc_);
  }
  const TerminalCharset caller{decoder_.charset() == JokeCharset::kUtf8, CodePage::kCp437};
  const auto columns = static_cast<uint64_t>(clusterColumns(caller, asIs ? cluster_ : nfc_));
  // A cluster that grows never gives back columns already counted.
  const uint64_t added = columns > clusterColumns_ ? columns - clusterColumns_ : 0;
  clusterColumns_ = std::max(columns, clusterColumns_);
  return added;
}

// Lays the `columns` advance() added into the door's pieces of the line: a cluster that starts
// goes whole into the piece in hand or the next.
uint64_t FileChecker::place(uint64_t columns) {
  if (startedCluster_) {
    pieces_.start(columns);
  } else if (columns > 0) {
    pieces_.grow(columns, clusterColumns_);
  }
  return columns;
}

// Counts the cluster just ended in the shares, if it is in a joke and beyond ASCII.
void FileChecker::endCluster() {
  if (cluster_.empty() || separator_ || jokes_ == 0) {
    cluster_.clear();
    clusterMalformed_ = false;
    return;
  }
  if (cluster_.size() == 1 && cluster_[0] < 0x10000 && aloneTable()[cluster_[0]].simple) {
    if (cluster_[0] >= 0x80) {
      ++beyondAscii_;
      if (!clusterMalformed_) ++utf8Exact_;
      if (!clusterMalformed_ && aloneTable()[cluster_[0]].cp437Exact) ++cp437Exact_;
    }
    cluster_.clear();
    clusterMalformed_ = false;
    return;
  }
  bool beyondAscii = false;
  for (const char32_t u : cluster_) beyondAscii = beyondAscii || u >= 0x80;
  if (beyondAscii) {
    const bool asIs = cluster_.size() == 1 && !charInfo(cluster_[0]).nfcMaybe;
    if (!asIs) {
      nfc_.clear();
      appendNfc(cluster_, nfc_);
    }
    const std::u32string& nfc = asIs ? cluster_ : nfc_;
    if (charInfo(nfc[0]).width > 0) {  // marks and format characters alone are no letters
      ++beyondAscii_;
      if (!clusterMalformed_) ++utf8Exact_;
      bool exact = nfc.size() == 1 && unicodeToCodePage(CodePage::kCp437, nfc[0]).has_value();
      if (!exact && nfc.size() > 1) {
        std::string bytes;
        encodeCluster(TerminalCharset{}, nfc, bytes);
        std::u32string shown;
        for (const char b : bytes) {
          shown += codePageToUnicode(CodePage::kCp437, static_cast<unsigned char>(b));
        }
        exact = shown == nfc;
      }
      if (!clusterMalformed_ && exact) ++cp437Exact_;
    }
  }
  cluster_.clear();
  clusterMalformed_ = false;
}

void FileChecker::reportCodePageHint() {
  // UTF-8 read as CP437 is reported as that: when half the bytes above 0x7F are UTF-8's, the
  // rest are not another page's letters (a few pairs in KOI8-U text read as UTF-8 too).
  if (utf8LookBytes_ * 2 >= guess_.highBytes()) return;
  if (const std::optional<CodePageGuess::Guess> guess = guess_.best()) {
    if (decoder_.charset() == JokeCharset::kUtf8) {
      report(1, true, mojibakeHint(guess->page, guess->letters, guess->highBytes));
    } else {
      report(1, true, codePageHint(guess->page, guess->letters, guess->highBytes, forcedCp437_));
    }
  }
}

}  // namespace gag::jokes
