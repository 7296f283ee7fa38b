// The checker behind `gagspinner-jokes check`: reads a joke file once, front to
// back, as the door reads it (pieces of 76 columns of the caller the file is for,
// a UTF-8 terminal for a UTF-8 file, else CP437; separators as whole lines, CR LF
// as LF, ^Z as the end), and reports every line that will not show the way its
// text suggests. Memory stays flat: only
// counters of the line and the joke in hand are kept.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "wire/unicode_text.h"

#include "jokefile/check_wording.h"
#include "jokefile/code_page_guess.h"
#include "jokefile/shown_text.h"

namespace gag::jokes {

/// One report about a line of the file.
struct Finding {
  uint64_t line = 0;    ///< 1-based line of the file the report is about.
  bool warning = true;  ///< False for a note, which does not make the check fail.
  std::string message;  ///< The text after "warning: " or "note: ".
};

class FileChecker {
 public:
  using Sink = std::function<void(const Finding&)>;

  /// A checker reading as `charset`, handing each finding to `sink` as soon as it is known.
  FileChecker(JokeCharset charset, Sink sink);

  /// Takes the next bytes of the file; any split into calls gives the same findings.
  void feed(std::string_view bytes);
  /// Ends the file: reports what only its end decides (the last joke, a file with no joke).
  void finish();

  /// The summary after finish(): the jokes, the JOKE_COUNT to give, the charset, the warnings.
  std::string summary() const;
  /// After finish(): the share of the jokes' characters (grapheme clusters) beyond ASCII that
  /// a UTF-8 and a CP437 caller see as written; empty when the jokes are ASCII.
  std::string shares() const;
  /// Warnings reported so far (notes not counted).
  uint64_t warnings() const { return warnings_; }
  /// Jokes in the file: its separators.
  uint64_t jokes() const { return jokes_; }
  /// The charset the file reads as once finished (kAuto: ASCII only, the same either way).
  JokeCharset charset() const { return decoder_.charset(); }

 private:
  void onChar(const ShownChar& c);
  void onLineChar(const ShownChar& c);
  void watchForUtf8(unsigned char byte, uint64_t column);
  void endLine(bool hasNewline);
  void endJoke();
  void report(uint64_t line, bool warning, std::string message);
  void countBeyondAscii(const ShownChar& c);
  uint64_t advance(const ShownChar& c);
  uint64_t place(uint64_t columns);
  void endCluster();
  void startLineClusters();
  void reportCodePageHint();

  ShownTextDecoder decoder_;
  Sink sink_;
  uint64_t warnings_ = 0;
  bool forcedCp437_;

  // The file.
  uint64_t lineNo_ = 1;
  uint64_t jokes_ = 0;
  uint64_t headingLines_ = 0;  // lines before the first separator with something on them
  uint64_t headingFirst_ = 0;
  uint64_t headingLast_ = 0;
  uint64_t percentLines_ = 0;  // lines that are just "%", as in a fortune file
  bool ended_ = false;         // a ^Z was read
  uint64_t endLine_ = 0;
  uint64_t afterEnd_ = 0;  // bytes after the ^Z
  bool pendingCr_ = false;
  uint64_t beyondAscii_ = 0;  // characters above U+007F in the jokes, marks left out
  uint64_t cp437Exact_ = 0;   // of them, those CP437 has
  uint64_t utf8Exact_ = 0;    // of them, those a UTF-8 caller gets as written
  CodePageGuess guess_;   // which code page the jokes' high bytes read best in
  uint64_t utf8LookBytes_ = 0;  // bytes of UTF-8 characters in a file read as CP437

  // The line in hand.
  uint64_t chars_ = 0;  // columns as the door counts them for its caller (a lone CR included)
  ClusterBreaks breaks_;    // the grapheme cluster in hand: its characters, columns, and
  std::u32string cluster_;  // whether one was a byte that is no UTF-8
  std::u32string nfc_;      // room for its NFC form
  uint64_t clusterColumns_ = 0;
  bool startedCluster_ = false;  // the last advance() started a cluster
  LinePieces pieces_;            // how the door cuts the line into rows
  bool clusterMalformed_ = false;
  bool afterSimple_ = false;  // breaks_ has not been given the last character, a simple one
  bool separator_ = false;
  bool markFirst_ = false;  // a mark or format character came before its first column
  bool continues_ = false;  // the door takes this line as more of the one before
  uint64_t lastNul_ = 0;    // column of the line's last NUL, 0 for none
  bool visible_ = false;    // holds something other than blanks
  bool percentOnly_ = false;
  LineTally tally_;  // what it holds that the caller will not see as its text suggests
  unsigned char held_[4] = {};  // bytes of a CP437 line that may yet be one UTF-8 character
  int heldCount_ = 0;
  uint64_t heldColumn_ = 0;

  // The joke in hand.
  uint64_t jokeLine_ = 0;  // its separator's line
  uint64_t jokeRows_ = 0;  // rows its pieces take
  bool jokeVisible_ = false;
};

}  // namespace gag::jokes
