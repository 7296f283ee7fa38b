// What every drop-file parser shares: the file as trimmed lines, the readers
// of the fields boards write loosely, and the one way a problem is worded.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/dropfile.h"

namespace gag {

/// A drop file on its way to its parser.
struct DropInput {
  std::string_view path;      ///< As the sysop gave it; names the file in messages.
  std::string_view fileName;  ///< The last part of `path`, as written.
  std::string_view bytes;     ///< The whole file.
  /// A text format's lines (see dropLines); empty for a binary format.
  std::vector<std::string_view> lines;
  DropContext context;  ///< What the files beside it tell.

  /// Line `number` (1-based), or empty when the file is shorter.
  std::string_view line(std::size_t number) const;
};

/// The last part of `path`, after its last '/' (or '\\').
std::string_view fileNameOf(std::string_view path);

/// A failed parse: "gagspinner: drop file PATH: MESSAGE".
DropFileResult dropFileFailure(std::string_view path, std::string_view message);

/// `text` with ASCII letters in upper case.
std::string upperAscii(std::string_view text);

/// `text` without the blanks (spaces, tabs, CRs) around it.
std::string_view trimBlanks(std::string_view text);

/// The text's lines, LF or CR LF, each trimmed; a DOS end-of-file mark (^Z) ends the text,
/// and blank lines after the last field are dropped.
std::vector<std::string_view> dropLines(std::string_view content);

/// A parse that succeeded.
DropFileResult dropFileParsed(DropFile drop);

/// "NAME is cut short: N lines, at least NEEDED needed", for a text format missing lines.
DropFileResult cutShort(const DropInput& input, std::string_view name, std::size_t needed);

/// A minutes-left field that must be there: the minutes, or the refusal naming line `number`.
DropFileResult minutesOrRefusal(const DropInput& input, std::size_t number, DropFile drop);

/// Sets the node from line `number`, or none with the reason in `drop.nodeFrom`; `shortNote`
/// follows the reason when the file ends before that line (a board known to leave it out).
void nodeFromLine(const DropInput& input, std::size_t number, DropFile& drop,
                  std::string_view shortNote = "");

/// A yes-or-no field: true for any of `yes`, false for any of `no` (whole words, any case),
/// nullopt for anything else.
std::optional<bool> flag(std::string_view text, std::initializer_list<std::string_view> yes,
                         std::initializer_list<std::string_view> no);

/// `text` in single quotes for a message, control characters shown as '?', cut at 40.
std::string quoted(std::string_view text);

/// The time left as a board wrote it: a whole number, 0 or more, in `unitsPerMinute` parts
/// of a minute, rounded up so that 59 seconds still lets the caller in, and cut to
/// kMaxMinutesLeft however large; a decimal fraction (".00") counts as a part when
/// `fraction` allows it. nullopt for a negative count or text that is no number.
std::optional<int> timeLeft(std::string_view text, int unitsPerMinute, bool fraction = false);

}  // namespace gag
