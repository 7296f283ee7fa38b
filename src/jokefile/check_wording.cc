#include "jokefile/check_wording.h"

#include <cstdio>

namespace gag::jokes {
namespace {

// The banner's row above a joke, the two rows between it and the animation, the animation's.
constexpr uint64_t kRowsAroundJoke = 4;

// Runs snprintf twice, first to measure and then to write into a string of that size. The values
// pass through C varargs unchecked, so each must match its conversion: strings go in as c_str(),
// 64-bit counts through ull().
std::string format(const char* pattern, auto... values) {
  const int size = std::snprintf(nullptr, 0, pattern, values...);
  std::string text(static_cast<std::size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, values...);
  return text;
}

// uint64_t is unsigned long on some platforms, while %llu requires unsigned long long.
unsigned long long ull(uint64_t value) { return static_cast<unsigned long long>(value); }

// "N things" or "a thing", with the column of the first one.
std::string firstOf(uint64_t count, uint64_t column, const std::string& one, const char* many) {
  // `one` must read as a complete singular phrase, since it is used without a number; `many`
  // follows the count.
  if (count == 1) return format("%s at column %llu", one.c_str(), ull(column));
  return format("%llu %s, the first at column %llu", ull(count), many, ull(column));
}

std::string controlName(unsigned char byte) {
  if (byte == 0x1b) return "0x1B (ESC)";
  if (byte == 0x7f) return "0x7F (DEL)";
  if (byte == '\r') return "0x0D (CR)";
  // Adding '@' (0x40) gives the caret letter: 0x07 becomes 0x47, so the text is "0x07 (^G)". This
  // holds for bytes below 0x20, and DEL is named before it gets here.
  return format("0x%02X (^%c)", byte, static_cast<char>(byte + '@'));
}


// The pattern must hold exactly one conversion for an unsigned int. It serves raw bytes as well as
// code points: 0xE9 with "U+%04X" gives U+00E9.
std::string codePoint(const char* pattern, char32_t c) {
  return format(pattern, static_cast<unsigned>(c));
}

// How the door splits a line of `chars` characters into rows.
std::string rowsOf(uint64_t chars, const LinePieces& pieces) {
  return format("%llu characters: shown on %llu rows (%s); keep lines to 75", ull(chars),
                ull(pieces.rows()), pieces.widths().c_str());
}

}  // namespace

std::vector<std::string> lineWarnings(uint64_t chars, const LinePieces& pieces,
                                      const LineTally& t, bool forcedCp437) {
  std::vector<std::string> out;
  if (pieces.rows() > 1) out.push_back(rowsOf(chars, pieces));
  if (t.tabs > 0) {
    out.push_back(firstOf(t.tabs, t.firstTab, "tab", "tabs") +
                  ": centred as one column, but the caller's terminal jumps to its next tab stop");
  }
  if (t.controls > 0) {
    out.push_back(firstOf(t.controls, t.firstControl, "control byte " + controlName(t.controlByte),
                          "control bytes") +
                  ": sent to the caller's terminal as it is, and counted in the centring");
  }
  if (t.nuls > 0) {
    // The door hands a piece on as a C string.
    out.push_back(firstOf(t.nuls, t.firstNul, "NUL byte", "NUL bytes") +
                  ": the door shows each 76-character row only up to its first NUL, and after "
                  "one in a line's last row it takes the next line as more of this one (a "
                  "separator there does not count); remove it");
  }
  if (t.loneCrs > 0) {
    out.push_back(firstOf(t.loneCrs, t.firstLoneCr, "carriage return", "carriage returns") +
                  " without a line feed: the caller's cursor goes back to column 1");
  }
  if (t.malformed > 0) {
    out.push_back(firstOf(t.malformed, t.firstMalformed,
                          codePoint("byte 0x%02X", t.malformedByte), "bytes") +
                  " not UTF-8 in a file read as UTF-8: shown as the CP437 characters of those "
                  "bytes");
  }
  if (t.utf8Looks > 0) {
    out.push_back(firstOf(t.utf8Looks, t.firstUtf8Look, codePoint("U+%04X in UTF-8", t.utf8LookChar),
                          "UTF-8 characters") +
                  (forcedCp437 ? "? The file is read as CP437 (--joke-charset cp437): "
                               : "? The file reads as CP437 (its first non-ASCII bytes are not "
                                 "UTF-8): ") +
                  "if those bytes are meant as UTF-8, each shows as two or three CP437 "
                  "characters; keep the file in one charset");
  }
  if (t.telnetBytes > 0) {
    out.push_back(firstOf(t.telnetBytes, t.firstTelnetByte,
                          t.telnetFromUtf8 ? "U+00A0 (no-break space), CP437 byte 0xFF,"
                                           : "byte 0xFF (CP437 no-break space)",
                          "0xFF bytes (CP437 no-break space)") +
                  ": a board that sends it raw makes the caller's terminal read it as a telnet "
                  "command; on a board that passes the telnet stream through, run the door with "
                  "--telnet");
  }
  return out;
}

std::string headingNote(uint64_t first, uint64_t last) {
  const std::string lines = first == last ? format("line %llu comes", ull(first))
                                          : format("lines %llu-%llu come", ull(first), ull(last));
  return lines + " before the first separator: a heading, never shown";
}

// An empty result means nothing to warn about. Zero rows is tested before `visible`, so an empty
// joke is not reported as one of blank lines.
std::string jokeWarning(uint64_t number, uint64_t rows, bool visible) {
  if (rows == 0) return format("joke %llu is empty: a run that draws it shows nothing", ull(number));
  if (!visible) {
    return format("joke %llu holds only blank lines: a run that draws it shows nothing",
                  ull(number));
  }
  // 20 rows need 24 and pass; 21 need 25, which a 25-row screen still holds; 22 need 26, too tall
  // for both.
  const uint64_t needed = rows + kRowsAroundJoke;
  if (needed <= 24) return "";
  return format("joke %llu takes %llu rows; with the banner and the animation three rows below "
                "it, it needs %llu: taller than a 24-row screen%s",
                ull(number), ull(rows), ull(needed),
                needed > 25 ? " and a 25-row one" : " (a 25-row one holds it)");
}

std::string byteOrderMarkWarning() {
  return "the file starts with a UTF-8 byte-order mark: the door drops it";
}

std::string afterEndWarning(uint64_t bytes) {
  return format("a ^Z (DOS end of file) ends the file here: the %llu byte%s after it %s never read",
                ull(bytes), bytes == 1 ? "" : "s", bytes == 1 ? "is" : "are");
}

// These strings are returned without going through format, so a plain '%' stands for itself; in
// fortuneLikeWarning it has to be doubled.
std::string noJokeWarning(uint64_t percentLines) {
  return percentLines > 0
             ? "no separator, so the door never shows anything; the lines of '%' look like a "
               "fortune file: 'gagspinner-jokes import' turns one into a joke file"
             : "no separator (a line starting with '_'), so the door never shows anything";
}

std::string fortuneLikeWarning(uint64_t percentLines, uint64_t jokes) {
  return format("%llu line%s of just '%%' but only %llu separator%s: this looks like a fortune "
                "file, whose line starting with '_' the door takes for a separator; "
                "'gagspinner-jokes import' turns it into a joke file",
                ull(percentLines), percentLines == 1 ? "" : "s", ull(jokes), jokes == 1 ? "" : "s");
}

std::string tooManyJokesWarning(uint64_t jokes) {
  return format("%llu jokes, but JOKE_COUNT and the door's own count stop at %llu: the jokes "
                "after it are never drawn",
                ull(jokes), ull(kMostJokes));
}

std::string summaryLine(uint64_t jokes, JokeCharset charset, uint64_t warnings) {
  const uint64_t counted = jokes < kMostJokes ? jokes : kMostJokes;
  std::string text = format("%llu joke%s", ull(jokes), jokes == 1 ? "" : "s");
  if (jokes > 0) text += format(" (JOKE_COUNT %llu; 0 counts %llu)", ull(counted), ull(counted));
  if (charset == JokeCharset::kUtf8) {
    text += ", read as UTF-8";
  } else if (charset == JokeCharset::kCp437) {
    text += ", read as CP437";
  } else if (charset == JokeCharset::kAuto) {
    text += ", plain ASCII (reads the same as CP437 or UTF-8)";
  } else {
    text += ", read as " + std::string(jokeCharsetName(charset));
  }
  text += format(", %llu warning%s", ull(warnings), warnings == 1 ? "" : "s");
  return text;
}

std::string sharesLine(uint64_t beyondAscii, uint64_t cp437Exact, uint64_t utf8Exact) {
  // Returning here also keeps the division in `percent` from dividing by zero.
  if (beyondAscii == 0) return "";
  auto percent = [beyondAscii](uint64_t part) {
    // Rounded down, so that "100 %" means every one.
    return ull(part * 100 / beyondAscii);
  };
  // The two shares are counted separately and need not add up to 100. With 199 of 200 characters
  // exact, the share reads 99 %.
  return format("%llu character%s beyond ASCII in the jokes: %llu %% reach a UTF-8 caller as "
                "written, %llu %% a CP437 caller (the rest as base letters, look-alikes or '?')",
                ull(beyondAscii), beyondAscii == 1 ? "" : "s", percent(utf8Exact),
                percent(cp437Exact));
}

std::string codePageHint(std::string_view page, uint64_t letters, uint64_t highBytes,
                         bool forcedCp437) {
  // `page` is a view and may lack a terminating NUL, so it is copied into a std::string for each
  // %s; those temporaries last until format has returned.
  return format("%llu of the %llu bytes above 0x7F read as letters in %s, not CP437: the "
                "file is likely in %s%s; give the door (and gagspinner-jokes) --joke-charset %s",
                ull(letters), ull(highBytes), std::string(page).c_str(),
                std::string(page).c_str(), forcedCp437 ? " (it was read with --joke-charset cp437)" : "",
                std::string(page).c_str());
}

std::string mojibakeHint(std::string_view page, uint64_t letters, uint64_t characters) {
  const std::string name(page);
  return format("%llu of the %llu characters beyond ASCII are CP437's box pieces and symbols "
                "that, as CP437 bytes, read as letters in %s: this looks like a %s file read "
                "as CP437 on its way here; convert the original with --joke-charset %s",
                ull(letters), ull(characters), name.c_str(), name.c_str(), name.c_str());
}

std::string importCodePageNote(std::string_view file, std::string_view page, uint64_t letters,
                               uint64_t highBytes) {
  const std::string name(page);
  return format("%s was read as CP437, but %llu of its %llu bytes above 0x7F read as letters "
                "in %s: it is likely in %s; import it with --joke-charset %s",
                std::string(file).c_str(), ull(letters), ull(highBytes), name.c_str(),
                name.c_str(), name.c_str());
}

}  // namespace gag::jokes
