// The importer behind `gagspinner-jokes import`: reads fortune cookie files
// (cookies between lines of "%", as strfile and fortune split them) or plain
// text (jokes between blank lines) and writes one joke file: a heading line,
// then a separator before each joke, every line short enough for one row.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jokefile/code_page_guess.h"
#include "jokefile/cookie_shape.h"
#include "jokefile/joke_lines.h"
#include "jokefile/shown_text.h"
#include "jokefile/tool_options.h"

namespace gag::jokes {

/// How the importer reads and writes.
struct ImportSettings {
  ImportSource from = ImportSource::kFortune;
  JokeCharset charset = JokeCharset::kAuto;  ///< How the input files are read.
  int width = 76;                            ///< Lines hold at most width - 1 characters.
  int maxRows = 0;                           ///< Leave out jokes of more rows; 0: keep all.
  bool utf8Output = false;                   ///< Write UTF-8 rather than CP437.
};

class JokeImporter {
 public:
  using Writer = std::function<void(std::string_view)>;

  /// An importer handing its output, in order, to `write`.
  JokeImporter(ImportSettings settings, Writer write);

  /// Writes the heading line that names the input files; call it once, before any joke.
  void writeHeading(const std::vector<std::string>& names);
  /// Starts the next input file; its charset is decided afresh.
  void startFile();
  /// Takes the next bytes of the file in hand.
  void feed(std::string_view bytes);
  /// Ends the file in hand, writing its last joke.
  void endFile();

  /// Jokes written so far.
  uint64_t jokes() const { return jokes_; }
  /// Jokes left out so far for being taller than `maxRows`.
  uint64_t tooTall() const { return tooTall_; }
  /// Jokes left out so far for holding a drawing wider than a row (see ShapedCookie).
  uint64_t tooWide() const { return tooWide_; }

  /// Cookies or paragraphs left out so far for showing nothing once cleaned (escape sequences,
  /// controls and marks taken out, blanks alone left).
  uint64_t nothingToShow() const { return nothingToShow_; }

  /// After endFile(), for a file the automatic charset read as CP437: the code page its bytes
  /// read clearly better in, if any (as check names it).
  std::optional<CodePageGuess::Guess> codePageGuess() const { return fileGuess_; }

  /// What CP437 output had to write in place of characters CP437 lacks.
  struct Replaced {
    uint64_t nearest = 0;  ///< Written as their base letter or a look-alike.
    uint64_t unknown = 0;  ///< Written as '?'.
    uint64_t dropped = 0;  ///< Marks left out.
    uint64_t jokes = 0;    ///< Jokes that hold any of them.
    uint64_t total() const { return nearest + unknown + dropped; }
  };
  /// What was replaced so far (nothing in UTF-8 output, which keeps every character).
  const Replaced& replaced() const { return replaced_; }

  /// The sentence for stderr that says what was replaced; empty when nothing was.
  std::string replacedNote() const;

 private:
  void onChar(const ShownChar& c);
  void endLine();
  void endJoke();
  void endParagraph();
  uint64_t leftOrWritten() const { return jokes_ + tooTall_ + tooWide_ + nothingToShow_; }
  void writeHeld();
  void addLine(const TextLine& line);
  void put(const TextLine& line);
  void note(uint64_t& kind);
  void noteDropped();

  ImportSettings settings_;
  Writer write_;
  ShownTextDecoder decoder_;
  CodePageGuess guess_;  // of the file in hand, while it may be CP437
  std::optional<CodePageGuess::Guess> fileGuess_;
  bool ended_ = false;  // a ^Z ended the file in hand
  TextLine line_;
  std::vector<TextLine> held_;  // the lines of the joke in hand, laid out when it ends
  std::vector<std::u32string> tails_;  // the rest of the clusters in held_ (ShownChar::tail)
  bool dropping_ = false;       // the joke in hand is taller than maxRows: its lines go
  uint64_t tooTall_ = 0;
  uint64_t tooWide_ = 0;
  uint64_t nothingToShow_ = 0;
  bool wroteHeld_ = false;      // lines of the joke in hand went out before its end
  bool rawInk_ = false;         // a line of it held more than blanks before cleaning
  bool inParagraph_ = false;      // --from paragraphs: a line with text came since a blank one
  bool paragraphHidden_ = false;  // a line of it had only what cleaning takes out
  uint64_t paragraphFrom_ = 0;    // leftOrWritten() when it started
  bool inJoke_ = false;         // its separator is written
  std::size_t heldBlanks_ = 0;  // blank lines since its last line with text
  uint64_t jokes_ = 0;
  Replaced replaced_;
  bool jokeReplaced_ = false;  // the joke in hand has a replaced character
  uint64_t heldDropped_ = 0;   // marks left out of the lines held, counted once they are written
  std::string out_;
};

}  // namespace gag::jokes
