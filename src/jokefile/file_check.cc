#include "jokefile/file_check.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace gag::jokes {
namespace {

// The door reads a file in pieces of 76 characters (a 77-byte buffer with its NUL) and
// shows each piece on a row of its own.
constexpr uint64_t kPieceWidth = 76;
// The banner's row above a joke, the two rows between it and the animation, the animation's.
constexpr uint64_t kRowsAroundJoke = 4;
// JOKE_COUNT is a 16-bit number, and the door's own count (JOKE_COUNT 0) stops there too.
constexpr uint64_t kMostJokes = 32767;
constexpr unsigned char kEndOfFile = 0x1a;
constexpr unsigned char kTelnetCommand = 0xff;

std::string format(const char* pattern, auto... values) {
  const int size = std::snprintf(nullptr, 0, pattern, values...);
  std::string text(static_cast<std::size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, values...);
  return text;
}

unsigned long long ull(uint64_t value) { return static_cast<unsigned long long>(value); }

// "N things" or "a thing", with the column of the first one.
std::string firstOf(uint64_t count, uint64_t column, const char* one, const char* many) {
  if (count == 1) return format("%s at column %llu", one, ull(column));
  return format("%llu %s, the first at column %llu", ull(count), many, ull(column));
}

std::string controlName(unsigned char byte) {
  if (byte == 0x1b) return "0x1B (ESC)";
  if (byte == 0x7f) return "0x7F (DEL)";
  if (byte == '\r') return "0x0D (CR)";
  return format("0x%02X (^%c)", byte, static_cast<char>(byte + '@'));
}

std::string shownAs(unsigned char byte) {
  if (byte >= 0x20 && byte < 0x7f) return format("'%c'", static_cast<char>(byte));
  return format("CP437 0x%02X", byte);
}

// How the door splits a line of `chars` characters into rows.
std::string rowsOf(uint64_t chars, bool hasNewline) {
  const uint64_t full = chars / kPieceWidth;
  const uint64_t rest = chars % kPieceWidth;
  const uint64_t rows = full + (rest > 0 || hasNewline ? 1 : 0);
  std::string parts = full == 1 ? "76" : format("%llu x 76", ull(full));
  if (rest > 0) {
    parts += format(" + %llu", ull(rest));
  } else if (hasNewline) {
    parts += " + an empty row for the line end";
  }
  return format("%llu characters: shown on %llu rows (%s); keep lines to 75", ull(chars), ull(rows),
                parts.c_str());
}

uint64_t rowsTaken(uint64_t chars, bool hasNewline) {
  if (hasNewline) return chars / kPieceWidth + 1;
  return (chars + kPieceWidth - 1) / kPieceWidth;
}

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
      p += run;
      continue;
    }
    // A whole UTF-8 character in hand needs no holding back.
    if (*p >= 0x80 && !pendingCr_) {
      ShownChar c;
      if (const std::size_t used = decoder_.decodeWhole(p, static_cast<std::size_t>(end - p), c)) {
        p += used;
        // A character CP437 has, in the middle of a line, only counts too.
        if (chars_ > 0 && c.exact && !c.malformed && c.cp437 != kTelnetCommand) {
          ++chars_;
          visible_ = true;
          percentOnly_ = false;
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
  // A mark the door drops leaves no byte between a CR and what follows it.
  if (pendingCr_ && c.dropped) {
    onLineChar(c);
    return;
  }
  if (pendingCr_) {
    pendingCr_ = false;
    if (c.cp437 == '\n' && c.exact) {
      endLine(true);
      return;
    }
    // A CR not followed by LF reaches the caller as it is.
    if (!separator_ && jokes_ > 0) {
      if (loneCrs_++ == 0) firstLoneCr_ = chars_ + 1;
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
  // A dropped mark leaves no byte for the door: the next character starts the line.
  if (!c.dropped) {
    if (chars_ == 0) {
      if (!continues_) separator_ = c.cp437 == '_';
      percentOnly_ = c.cp437 == '%';
    } else {
      percentOnly_ = false;
    }
    ++chars_;
    if (c.cp437 != ' ') visible_ = true;
    if (c.cp437 == 0) lastNul_ = chars_;
  }
  // Only what the door shows matters: the heading and separator lines are never sent.
  if (separator_ || jokes_ == 0) return;
  const uint64_t column = c.dropped ? chars_ + 1 : chars_;
  if (c.dropped) {
    // No byte reaches the door for it: no tab, NUL or control byte either.
  } else if (c.cp437 == '\t') {
    if (tabs_++ == 0) firstTab_ = column;
  } else if (c.cp437 == 0) {
    if (nuls_++ == 0) firstNul_ = column;
  } else if ((c.cp437 < 0x20 || c.cp437 == 0x7f) && c.cp437 != '\r') {
    if (controls_++ == 0) {
      firstControl_ = column;
      controlByte_ = c.cp437;
    }
  }
  if (c.malformed) {
    if (malformed_++ == 0) {
      firstMalformed_ = column;
      malformedByte_ = c.cp437;
    }
  } else if (!c.exact) {
    if (noGlyph_++ == 0) {
      firstNoGlyph_ = column;
      noGlyphChar_ = c.codePoint;
      noGlyphShown_ = c.cp437;
      noGlyphDropped_ = c.dropped;
    }
  }
  if (decoder_.charset() == JokeCharset::kCp437 && !c.dropped) watchForUtf8(c.cp437, column);
  if (c.cp437 == kTelnetCommand) {
    if (telnetBytes_++ == 0) {
      firstTelnetByte_ = column;
      telnetFromUtf8_ = decoder_.charset() == JokeCharset::kUtf8;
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
    heldCount_ = 0;
    // Only characters UTF-8 text is full of (accented letters, punctuation, box drawing): CP437
    // art has many byte pairs that are UTF-8 of something else (DB B2, "█▓", is U+06F2).
    const char32_t u = c.codePoint;
    const bool likely =
        (u >= 0xa0 && u <= 0xff) || (u >= 0x2010 && u <= 0x205f) || (u >= 0x2500 && u <= 0x259f);
    if (c.status == Utf8Char::Status::kChar && likely && utf8Looks_++ == 0) {
      firstUtf8Look_ = heldColumn_;
      utf8LookChar_ = c.codePoint;
    }
    return;
  }
  held_[0] = byte;
  heldCount_ = 1;
  heldColumn_ = column;
}

void FileChecker::endLine(bool hasNewline) {
  if (separator_ && continues_) {
    // More of a separator line: never shown, no joke of its own.
  } else if (separator_) {
    if (jokes_ == 0 && headingLines_ > 0) {
      const std::string lines =
          headingFirst_ == headingLast_
              ? format("line %llu comes", ull(headingFirst_))
              : format("lines %llu-%llu come", ull(headingFirst_), ull(headingLast_));
      report(headingFirst_, false, lines + " before the first separator: a heading, never shown");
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
    jokeRows_ += rowsTaken(chars_, hasNewline);
    jokeVisible_ = jokeVisible_ || visible_;
    if (percentOnly_ && chars_ == 1) ++percentLines_;
    if (rowsTaken(chars_, hasNewline) > 1) report(lineNo_, true, rowsOf(chars_, hasNewline));
    if (tabs_ > 0) {
      report(lineNo_, true,
             firstOf(tabs_, firstTab_, "tab", "tabs") +
                 ": centred as one column, but the caller's terminal jumps to its next tab stop");
    }
    if (controls_ > 0) {
      report(lineNo_, true,
             firstOf(controls_, firstControl_,
                     ("control byte " + controlName(controlByte_)).c_str(), "control bytes") +
                 ": sent to the caller's terminal as it is, and counted in the centring");
    }
    if (nuls_ > 0) {
      // The door hands a piece on as a C string.
      report(lineNo_, true,
             firstOf(nuls_, firstNul_, "NUL byte", "NUL bytes") +
                 ": the door shows each 76-character row only up to its first NUL, and after "
                 "one in a line's last row it takes the next line as more of this one (a "
                 "separator there does not count); remove it");
    }
    if (loneCrs_ > 0) {
      report(lineNo_, true,
             firstOf(loneCrs_, firstLoneCr_, "carriage return", "carriage returns") +
                 " without a line feed: the caller's cursor goes back to column 1");
    }
    if (noGlyph_ > 0) {
      report(
          lineNo_, true,
          firstOf(noGlyph_, firstNoGlyph_,
                  format("U+%04X", static_cast<unsigned>(noGlyphChar_)).c_str(),
                  "characters with no CP437 glyph") +
              (noGlyph_ == 1 ? " has no CP437 glyph: " : ": the first ") +
              (noGlyphDropped_ ? std::string("left out") : "shown as " + shownAs(noGlyphShown_)));
    }
    if (malformed_ > 0) {
      report(
          lineNo_, true,
          firstOf(malformed_, firstMalformed_,
                  format("byte 0x%02X", static_cast<unsigned>(malformedByte_)).c_str(), "bytes") +
              " not UTF-8 in a file read as UTF-8: shown as the CP437 characters of those "
              "bytes");
    }
    if (utf8Looks_ > 0) {
      report(lineNo_, true,
             firstOf(utf8Looks_, firstUtf8Look_,
                     format("U+%04X in UTF-8", static_cast<unsigned>(utf8LookChar_)).c_str(),
                     "UTF-8 characters") +
                 (forcedCp437_ ? "? The file is read as CP437 (--joke-charset cp437): "
                               : "? The file reads as CP437 (its first non-ASCII bytes are not "
                                 "UTF-8): ") +
                 "if those bytes are meant as UTF-8, each shows as two or three CP437 characters; "
                 "keep the file in one charset");
    }
    if (telnetBytes_ > 0) {
      report(lineNo_, true,
             firstOf(telnetBytes_, firstTelnetByte_,
                     telnetFromUtf8_ ? "U+00A0 (no-break space), CP437 byte 0xFF,"
                                     : "byte 0xFF (CP437 no-break space)",
                     "0xFF bytes (CP437 no-break space)") +
                 ": a board that sends it raw makes the caller's terminal read it as a telnet "
                 "command; on a board that passes the telnet stream through, run the door with "
                 "--telnet");
    }
  }
  // The door hands each piece on as a C string and asks whether it ends its line by the byte
  // before its NUL: a NUL in the piece that holds the line end makes the next line a
  // continuation of this one, never a separator of its own.
  const uint64_t lastPieceFrom = chars_ / kPieceWidth * kPieceWidth;
  continues_ = hasNewline && chars_ % kPieceWidth != 0 && lastNul_ > lastPieceFrom;
  ++lineNo_;
  chars_ = 0;
  lastNul_ = 0;
  separator_ = continues_ && separator_;
  visible_ = percentOnly_ = false;
  heldCount_ = 0;
  tabs_ = controls_ = nuls_ = loneCrs_ = utf8Looks_ = noGlyph_ = telnetBytes_ = malformed_ = 0;
}

void FileChecker::endJoke() {
  const uint64_t number = jokes_;
  if (jokeRows_ == 0 || !jokeVisible_) {
    report(jokeLine_, true,
           format(jokeRows_ == 0 ? "joke %llu is empty: a run that draws it shows nothing"
                                 : "joke %llu holds only blank lines: a run that draws it shows "
                                   "nothing",
                  ull(number)));
    return;
  }
  const uint64_t needed = jokeRows_ + kRowsAroundJoke;
  if (needed > 24) {
    report(jokeLine_, true,
           format("joke %llu takes %llu rows; with the banner and the animation three rows below "
                  "it, it needs %llu: taller than a 24-row screen%s",
                  ull(number), ull(jokeRows_), ull(needed),
                  needed > 25 ? " and a 25-row one" : " (a 25-row one holds it)"));
  }
}

void FileChecker::finish() {
  if (!ended_) {
    ShownChar out[4];
    const int count = decoder_.finish(out);
    for (int i = 0; i < count && !ended_; ++i) onChar(out[i]);
  }
  if (pendingCr_) {
    pendingCr_ = false;
    if (!separator_ && jokes_ > 0 && loneCrs_++ == 0) firstLoneCr_ = chars_ + 1;
    onLineChar(ShownChar{'\r', '\r', true, false});
  }
  if (chars_ > 0) {
    endLine(false);
  }
  if (jokes_ > 0) endJoke();
  if (decoder_.sawByteOrderMark()) {
    report(1, true, "the file starts with a UTF-8 byte-order mark: the door drops it");
  }
  if (ended_ && afterEnd_ > 0) {
    report(endLine_, true,
           format("a ^Z (DOS end of file) ends the file here: the %llu bytes after it are never "
                  "read",
                  ull(afterEnd_)));
  }
  if (jokes_ == 0) {
    report(1, true,
           percentLines_ > 0
               ? "no separator, so the door never shows anything; the lines of '%' look like a "
                 "fortune file: 'gagspinner-jokes import' turns one into a joke file"
               : "no separator (a line starting with '_'), so the door never shows anything");
  } else if (jokes_ > kMostJokes) {
    report(1, true,
           format("%llu jokes, but JOKE_COUNT and the door's own count stop at %llu: the jokes "
                  "after it are never drawn",
                  ull(jokes_), ull(kMostJokes)));
  }
}

std::string FileChecker::summary() const {
  const uint64_t counted = jokes_ < kMostJokes ? jokes_ : kMostJokes;
  std::string text = format("%llu joke%s", ull(jokes_), jokes_ == 1 ? "" : "s");
  if (jokes_ > 0) {
    text += format(" (JOKE_COUNT %llu; 0 counts %llu)", ull(counted), ull(counted));
  }
  switch (decoder_.charset()) {
    case JokeCharset::kUtf8:
      text += ", read as UTF-8";
      break;
    case JokeCharset::kCp437:
      text += ", read as CP437";
      break;
    case JokeCharset::kAuto:
      text += ", plain ASCII (reads the same as CP437 or UTF-8)";
      break;
  }
  text += format(", %llu warning%s", ull(warnings_), warnings_ == 1 ? "" : "s");
  return text;
}

}  // namespace gag::jokes
