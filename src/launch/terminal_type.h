// Which character set a caller's terminal takes, from the name its telnet
// client gives as its terminal type (TTYPE).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "launch/door_setup.h"

namespace gag {

/// True for a terminal that takes UTF-8, false for one that takes CP437, nullopt when the name
/// (case-insensitive) says neither.
std::optional<bool> terminalTakesUtf8(std::string_view terminalType);

/// Whether the terminal behind the name is asked whether it decodes UTF-8: for no name, and
/// for the names UTF-8 and CP437 terminals alike give (ANSI, ANSI-BBS, VT100). Other names are
/// taken as they say, and one the door does not know gets the door's bytes and nothing more.
bool terminalNameLeavesCharsetOpen(std::string_view terminalType);

/// How a run's character set was learnt once the caller's terminal was heard from.
enum class CharsetLearnt {
  kFixed,       ///< Not at run time: --charset, the board's, the locale's.
  kName,        ///< From the terminal type the client named.
  kAnswer,      ///< The terminal answered the UTF-8 question.
  kUnanswered,  ///< The question went unanswered: the name's, else `setup`'s own.
};

/// The run's character set and how it was learnt.
struct TerminalEncoding {
  EncoderOptions encoding;
  CharsetLearnt learnt = CharsetLearnt::kFixed;
};

/// The run's encoding once the client has named its terminal (`terminalType`, maybe empty) and
/// answered the UTF-8 question, if it was put (`asked`; `utf8Answer` nullopt when no answer
/// told): the answer when one told, else UTF-8 or CP437 by the name when `setup` leaves the
/// choice to it and the name says which, else `setup`'s own.
TerminalEncoding encodingForTerminal(const DoorSetup& setup, std::string_view terminalType,
                                     bool asked = false,
                                     std::optional<bool> utf8Answer = std::nullopt);

/// How the log's screen= field says the character set was learnt ("utf8:name",
/// "cp437:answer", "cp437:unanswered"); empty for kFixed.
std::string describeCharsetLearnt(const TerminalEncoding& encoding);

}  // namespace gag
