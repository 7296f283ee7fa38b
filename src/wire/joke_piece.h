// One piece of a joke line, decoded from the file's bytes into the door's text: UTF-8 in NFC,
// at most so many columns of the caller's terminal, cut only between grapheme clusters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "wire/joke_charset.h"
#include "wire/terminal_text.h"

namespace gag {

/// What one piece took from the file's bytes and wrote.
struct PieceCut {
  std::size_t consumed;  ///< Bytes of the file used up.
  std::size_t written;   ///< Bytes of UTF-8 written.
};

/// Decodes the piece at the front of `raw`, bytes of a file read as `charset` (kUtf8 or a code
/// page; kAuto reads as UTF-8), into `out`: up to and with the line's LF, which counts a
/// column as every control does; at most `columns` columns on `caller`'s terminal and at most
/// `room` bytes, but never nothing while a cluster is left. CR LF gives LF; in a UTF-8 file a
/// byte that forms no UTF-8 is the CP437 character it is. Unless `rawEnds`, the cluster that
/// reaches the end of `raw` is left for the next call, so `raw` should hold a few KiB or reach
/// the line's end.
PieceCut cutPiece(JokeCharset charset, std::string_view raw, bool rawEnds,
                  const TerminalCharset& caller, int columns, char* out, std::size_t room);

/// A whole file's bytes as its pieces would give them, end to end, uncut: the BOM dropped, the
/// charset decided as the reader does (kAuto by the first non-ASCII bytes), CR LF as LF.
std::string decodeJokeText(JokeCharset charset, std::string_view file);

}  // namespace gag
