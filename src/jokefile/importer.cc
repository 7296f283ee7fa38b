#include "jokefile/importer.h"

#include <algorithm>
#include <utility>

#include "wire/unicode_text.h"

namespace gag::jokes {
namespace {

constexpr char32_t kEndOfFile = 0x1a;
constexpr std::size_t kLongestLine = std::size_t{1} << 20;
// A joke is held whole to lay it out; past this many lines (no cookie is that long, but a file
// without a single "%" is one cookie) what is held goes out as it is, so memory stays bounded.
constexpr std::size_t kMostHeldLines = 4096;

// Two separators would make an empty joke; 75 characters stay within one piece.
const std::string kSeparator(75, '_');

}  // namespace

JokeImporter::JokeImporter(ImportSettings settings, Writer write)
    : settings_(settings), write_(std::move(write)), decoder_(settings.charset) {}

void JokeImporter::writeHeading(const std::vector<std::string>& names) {
  // The door tells CP437 from UTF-8 by a file's first non-ASCII bytes, and CP437 text can begin
  // with bytes that also read as UTF-8 (0xC4 0x98 is both "─ÿ" and "Ę"). An "é" in the heading,
  // written in the file's own charset, comes first and settles it; nobody sees the heading.
  std::string heading = settings_.utf8Output ? "Jokes (UTF-8: \xc3\xa9)" : "Jokes (CP437: \x82)";
  heading += " imported by gagspinner-jokes from";
  for (std::size_t i = 0; i < names.size(); ++i) {
    heading += i == 0 ? " " : ", ";
    heading += names[i] == "-" ? "standard input" : names[i];
  }
  heading += ". Nothing above the first separator is shown.\n";
  write_(heading);
}

void JokeImporter::startFile() {
  decoder_ = ShownTextDecoder(settings_.charset);
  guess_ = CodePageGuess();
  fileGuess_.reset();
  ended_ = false;
  line_.clear();
  endParagraph();
}

void JokeImporter::feed(std::string_view bytes) {
  ShownChar out[4];
  for (const char byte : bytes) {
    if (ended_) return;
    const int count = decoder_.push(static_cast<unsigned char>(byte), out);
    for (int i = 0; i < count && !ended_; ++i) onChar(out[i]);
  }
}

void JokeImporter::onChar(const ShownChar& c) {
  // A file the automatic charset reads as CP437 may be in another page: its bytes are weighed
  // as check weighs them.
  if (settings_.charset == JokeCharset::kAuto && decoder_.charset() != JokeCharset::kUtf8) {
    if (c.codePoint == '\n') {
      guess_.lineEnd();
    } else if (c.codePoint < 0x80) {
      guess_.ascii(c.codePoint);
    } else {
      guess_.high(c.cp437);
    }
  }
  if (c.codePoint == '\n') {
    // CR LF reads as LF; a CR anywhere else goes with the other control bytes.
    if (!line_.empty() && line_.back().codePoint == '\r') line_.pop_back();
    endLine();
  } else if (c.codePoint == kEndOfFile) {
    ended_ = true;
  } else if (c.codePoint == 0xa0 || (c.cp437 == 0xff && !c.dropped)) {
    // No-break spaces (and what CP437 can only show as one) are blanks to the door, and made
    // blanks before the layout joins characters into clusters, so none can hide behind one
    // (after a prepended mark) and reach a CP437 caller as 0xFF, which some boards send raw as a
    // telnet command.
    ShownChar blank = c;
    blank.codePoint = ' ';
    blank.cp437 = ' ';
    blank.exact = true;
    blank.malformed = false;
    line_.push_back(blank);
  } else {
    // Marks stay until the line is encoded: NFC joins them to the letter before.
    line_.push_back(c);
    // A file with no line ends (not text at all, most likely) is taken a megabyte at a time.
    if (line_.size() >= kLongestLine) endLine();
  }
}

void JokeImporter::endLine() {
  const bool delimiter = line_.size() == 1 && line_[0].codePoint == '%';
  // A line is laid out as the caller's terminal shows it, one element a column: CP437 output as
  // the bytes the door will send, UTF-8 output by grapheme cluster, wide ones taking two.
  uint64_t dropped = 0;
  TextLine cleaned = cleanLine(settings_.utf8Output ? inColumns(line_, tails_)
                                                    : inCodePage(line_, CodePage::kCp437, dropped));
  const bool rawBlank = std::all_of(line_.begin(), line_.end(), [](const ShownChar& c) {
    return c.codePoint == ' ' || c.codePoint == '\t';
  });
  // A cookie of blank lines is an empty one, left out without a word; one of escape sequences
  // and controls is counted when it shows nothing.
  if (!rawBlank && !delimiter) rawInk_ = true;
  if (settings_.from == ImportSource::kParagraphs) {
    // A paragraph is the author's: lines between blank ones. One whose every line cleaning
    // empties (escape sequences, controls) is counted as one showing nothing.
    if (rawBlank) {
      endParagraph();
    } else if (!inParagraph_) {
      inParagraph_ = true;
      paragraphFrom_ = leftOrWritten();
    }
    if (!rawBlank && cleaned.empty()) paragraphHidden_ = true;
  }
  line_.clear();
  if (settings_.from == ImportSource::kFortune ? delimiter : cleaned.empty()) {
    endJoke();
    return;
  }
  if (dropping_) {
    tails_.clear();  // nothing is held
    return;
  }
  heldDropped_ += dropped;
  held_.push_back(std::move(cleaned));
  if (held_.size() >= kMostHeldLines) {
    if (settings_.maxRows > 0) {
      // Taller than any screen, and so than any --max-rows: the rest of it goes too.
      dropping_ = true;
      held_.clear();
    } else {
      writeHeld();
    }
  }
}

// Ends the paragraph in hand, counting it when it gave neither a joke nor a reason to leave one
// out.
void JokeImporter::endParagraph() {
  endJoke();
  if (inParagraph_ && paragraphHidden_ && leftOrWritten() == paragraphFrom_) ++nothingToShow_;
  inParagraph_ = false;
  paragraphHidden_ = false;
}

// The joke in hand laid out as its shape asks, and written.
void JokeImporter::writeHeld() {
  for (const TextLine& row : shapeCookie(held_, settings_.width - 1).rows) addLine(row);
  held_.clear();
  tails_.clear();
  noteDropped();
  wroteHeld_ = true;
}

void JokeImporter::noteDropped() {
  if (heldDropped_ == 0) return;
  replaced_.dropped += heldDropped_ - 1;
  note(replaced_.dropped);
  heldDropped_ = 0;
}

void JokeImporter::endFile() {
  if (!ended_) {
    ShownChar out[4];
    const int count = decoder_.finish(out);
    for (int i = 0; i < count; ++i) onChar(out[i]);
  }
  if (!line_.empty()) endLine();
  endParagraph();
  if (decoder_.charset() == JokeCharset::kCp437 && settings_.charset == JokeCharset::kAuto) {
    fileGuess_ = guess_.best();
  }
  if (!out_.empty()) write_(out_);
  out_.clear();
}

// Rows go out as they come; only the number of blank rows since the last row with text is kept,
// since blank rows at either end of a joke would only add empty rows.
void JokeImporter::addLine(const TextLine& line) {
  if (isBlank(line)) {
    if (inJoke_) ++heldBlanks_;
    return;
  }
  if (!inJoke_) {
    inJoke_ = true;
    ++jokes_;
    out_ += kSeparator;
    out_ += '\n';
  }
  out_.append(heldBlanks_, '\n');
  heldBlanks_ = 0;
  put(line);
  if (out_.size() >= 64 * 1024) {
    write_(out_);
    out_.clear();
  }
}

void JokeImporter::endJoke() {
  if (dropping_) {
    ++tooTall_;
  } else if (!held_.empty()) {
    const ShapedCookie shaped = shapeCookie(held_, settings_.width - 1);
    const std::vector<TextLine>& rows = shaped.rows;
    // Its rows from the first with text to the last: blank ones at either end are never written.
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [](const TextLine& row) { return !isBlank(row); });
    const auto last = std::find_if(rows.rbegin(), rows.rend(),
                                   [](const TextLine& row) { return !isBlank(row); });
    const auto shown = first == rows.end() ? 0 : (rows.rend() - last) - (first - rows.begin());
    if (shaped.tooWide) {
      ++tooWide_;
    } else if (settings_.maxRows > 0 && shown > settings_.maxRows) {
      ++tooTall_;
    } else if (first == rows.end() && !inJoke_) {
      // Only blanks are left of it (escape sequences, controls and marks are taken out): the
      // door would draw an empty screen for it.
      if (rawInk_) ++nothingToShow_;
    } else {
      for (const TextLine& row : rows) addLine(row);
      noteDropped();
    }
  } else if (wroteHeld_ && !inJoke_ && rawInk_) {
    ++nothingToShow_;  // thousands of lines, and none of them showed anything
  }
  held_.clear();
  tails_.clear();
  heldDropped_ = 0;
  dropping_ = false;
  wroteHeld_ = false;
  rawInk_ = false;
  inJoke_ = false;
  heldBlanks_ = 0;
  jokeReplaced_ = false;
}

std::string JokeImporter::replacedNote() const {
  const Replaced& r = replaced_;
  if (r.total() == 0) return "";
  std::string note = std::to_string(r.total()) + " character" + (r.total() == 1 ? "" : "s") +
                     " of " + std::to_string(r.jokes) + " joke" + (r.jokes == 1 ? "" : "s") +
                     " had no CP437 form: ";
  std::string parts;
  auto part = [&parts](uint64_t n, const char* what) {
    if (n == 0) return;
    if (!parts.empty()) parts += ", ";
    parts += std::to_string(n) + " " + what;
  };
  part(r.nearest, "written as the base letter or a look-alike");
  part(r.unknown, "as '?'");
  part(r.dropped, "marks left out");
  return note + parts + " (import --utf-8 keeps every character)";
}

void JokeImporter::put(const TextLine& line) {
  for (const ShownChar& c : line) {
    if (settings_.utf8Output) {
      // Every character as written: the door shows each caller what its terminal can.
      if (c.continuation) continue;
      appendUtf8(c.codePoint, out_);
      if (c.tail != 0) {
        for (const char32_t t : tails_[c.tail - 1]) appendUtf8(t, out_);
      }
    } else {
      out_ += static_cast<char>(c.cp437);
      if (!c.exact) note(c.unknown ? replaced_.unknown : replaced_.nearest);
    }
  }
  out_ += '\n';
}

void JokeImporter::note(uint64_t& kind) {
  ++kind;
  if (!jokeReplaced_) ++replaced_.jokes;
  jokeReplaced_ = true;
}

}  // namespace gag::jokes
