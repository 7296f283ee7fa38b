#include "launch/door_setup.h"

#include <algorithm>
#include <cstring>

#include "launch/dropfile_formats.h"
#include "launch/dropfile_quirks.h"
#include "launch/sysop_message.h"

namespace gag {
namespace {

// A terminal on standard input that the door leads is one a board opened for it (a stdio
// door's pty); one it does not lead was passed down from whoever started the board.
bool ownTerminal(const Surroundings& around) {
  return around.stdinIsTerminal && around.stdinTerminalIsOwn;
}

// A board whose quirk row says its comm type 0 may come with its caller's socket on line 2,
// when standard input is not a pty of the door's own and the descriptor is a connected socket.
bool boardSocketDespiteType(const HostOptions& options, const std::optional<DropFile>& drop,
                            const Surroundings& around) {
  if (!drop || options.local || drop->format != DropFormat::kDoor32 || drop->commType != 0 ||
      drop->handleAsWritten < 0 || ownTerminal(around) || around.isSocket == nullptr) {
    return false;
  }
  const DropFileQuirk* quirk = door32Quirk(drop->board);
  return quirk != nullptr && quirk->localTypeWithSocket && around.isSocket(drop->handleAsWritten);
}

// The words for a run whose caller can only be on standard input and output while nobody is
// there: what the board was set to, and the two ways out.
std::string nobodyOnStdio(const DropFile& drop, const PlatformNaming& naming) {
  const std::string format(dropFormatName(drop.format));
  const bool canNameSocket = drop.format == DropFormat::kDoor32 || drop.format == DropFormat::kDoorSys;
  return sysopMessage(
      "standard input is " + std::string(naming.nullDevice) + " or closed, and " +
      (canNameSocket ? format + " names no socket" : format + " cannot name a socket") +
      ": the caller could only be on standard input and output, where nobody is. Run the door "
      "with standard I/O (Synchronet: I/O method Standard), or give it a DOOR32.SYS that names "
      "the caller's socket");
}

// The sides asked for the caller's rows, in the order the host asks them. One whose answer is
// known now ends the questions: nothing after it could tell the rows.
std::vector<ScreenQuestion> screenQuestionsFor(const DoorSetup& s, const Surroundings& around) {
  std::vector<ScreenQuestion> questions;
  // A client tells its window when asked, and again when it changes: behind a board that
  // passes the caller's telnet through, the board asked it.
  if (s.telnet) questions.push_back({ScreenSource::kTelnet, 0});
  const auto known = [&] { return !questions.empty() && questions.back().rows > 0; };
  if (!s.socket && around.stdoutIsTerminal) {
    questions.push_back({ScreenSource::kTerminal, std::max(around.terminalRows, 0)});
  }
  if (!known() && s.pageLength > 0) questions.push_back({ScreenSource::kDropFile, s.pageLength});
  // Only a terminal or a socket has anybody on it to answer a position report, and only one
  // with ANSI: another would show the question as text.
  const bool canAnswer = !s.plainText && (s.socket || (around.stdinIsTerminal &&
                                                       around.stdoutIsTerminal &&
                                                       around.terminalAnswersCursor));
  if (!known() && canAnswer) questions.push_back({ScreenSource::kCursorReport, 0});
  if (!known()) questions.push_back({ScreenSource::kFallback, 0});
  return questions;
}

void takeDropFile(const DropFile& drop, DoorSetup& s) {
  const DropFormatRow& row = dropFormatRow(drop.format);
  s.dropFormat = row.name;
  s.node = s.dropFileNode = drop.node;
  s.nodeFrom = drop.nodeFrom;
  s.caller = drop.caller;
  s.boardName = drop.board;
  s.boardQuirks = !drop.board.empty() && door32Quirk(drop.board) != nullptr;
  s.callerTakesAnsi = drop.ansi;
}

}  // namespace

std::string PlatformNaming::shownPath(std::string_view path) const {
  std::string shown(path);
  if (separator != '/') std::replace(shown.begin(), shown.end(), '/', separator);
  return shown;
}

std::string PlatformNaming::shownInFolder(std::string_view prefix, std::string_view name) const {
  // A folder typed with this platform's own separator at its end got a '/' after it as well:
  // shown, the two would be one doubled separator.
  if (separator != '/' && prefix.size() >= 2 && prefix.ends_with('/') &&
      prefix[prefix.size() - 2] == separator) {
    prefix.remove_suffix(1);
  }
  return shownPath(std::string(prefix) + std::string(name));
}

std::string PlatformNaming::socketNamed(int number) const {
  return std::string(socketWord) + " " + std::to_string(number);
}

std::string ambiguousSocketWarning(int handle, std::string_view standardInput,
                                   const PlatformNaming& naming) {
  return "door32.sys names " + naming.socketNamed(handle) + ", but standard input is " +
         std::string(standardInput) +
         ": if your board runs this door with standard I/O, point -D at door.sys";
}

DoorSetupResult decideSetup(const HostOptions& options, const std::optional<DropFile>& drop,
                            const Surroundings& around) {
  DoorSetupResult result;
  DoorSetup& s = result.setup;
  s.board = drop.has_value() && !options.local;
  s.telnet = options.telnet;
  s.directory = directoryPrefix(options.directory);
  s.naming = around.naming;
  s.jokeCharset = options.jokeCharset;
  s.recordPath = options.recordPath;
  if (drop) takeDropFile(*drop, s);
  s.nodeFromOption = options.node.has_value();
  if (options.node) s.node = options.node;
  s.seenPath = options.seenPath;
  s.seenKeep = options.seenKeep;
  // A one-door board names nobody: without --seen-caller there is no one to remember for.
  s.seenCaller = !options.seenCaller.empty() ? options.seenCaller : s.caller;
  s.socket = around.stdinIsSocket;
  if (s.socket) s.channelFrom = ChannelFrom::kStandardSocket;
  if (s.board && drop->pageLength) s.pageLength = *drop->pageLength;

  // Boards fill the comm type and handle loosely: type 0 always means
  // standard input and output, whatever the handle says (one board names its
  // own live socket there and keeps reading it), and type 2 with -1 is a pty.
  // Only a telnet type with a real handle is a socket handed over.
  if (options.connect) {
    // The board waits for the door to dial it; the drop file still says who the caller is.
    s.inFd = s.outFd = around.connectedFd;
    s.socket = true;
    s.channelFrom = ChannelFrom::kConnect;
  } else if (s.board && drop->commType == 2 && drop->handle >= 0) {
    if (around.isSocket == nullptr || !around.isSocket(drop->handle)) {
      result.error = sysopMessage("the drop file names " + around.naming.socketNamed(drop->handle) +
                                  ", but " + around.naming.numberWord + " " +
                                  std::to_string(drop->handle) +
                                  " is not a connected stream socket");
      return result;
    }
    s.inFd = s.outFd = drop->handle;
    s.socket = true;
    s.channelFrom = ChannelFrom::kDropFile;
    // A board that runs its doors on a pty or a pipe of its own may still name its socket
    // here (Magicka does, and keeps reading the socket to feed the pty): the door follows
    // the file, and the sysop hears why the caller's keys might go astray. A terminal the
    // door does not lead is the console the board was started on, passed down: no doubt there.
    if (drop->format == DropFormat::kDoor32 && (ownTerminal(around) || around.stdinIsPipe)) {
      result.setup.warnings.push_back(sysopMessage(
          ambiguousSocketWarning(drop->handle, around.stdinIsPipe ? "a pipe" : "a terminal",
                                 around.naming)));
    }
  } else if (boardSocketDespiteType(options, drop, around)) {
    s.inFd = s.outFd = drop->handleAsWritten;
    s.socket = true;
    s.channelFrom = ChannelFrom::kBoardQuirk;
  } else if (around.stdinIsSocket != around.stdoutIsSocket) {
    // Half a connection: the door would read the caller from one place and draw to another,
    // and with standard output a socket and input not, it ends at once, drawing nothing.
    result.error = sysopMessage(
        around.stdinIsSocket
            ? "standard input is a socket but standard output is not; a caller's connection "
              "must be both"
            : "standard output is a socket but standard input is not; a caller's connection "
              "must be both");
    return result;
  }
  // A board that runs its doors on a socket of its own gives a door of a format that cannot name
  // that socket /dev/null for standard input: the run would draw for nobody and end as a
  // hang-up, so it is refused with what to set instead.
  if (s.board && !s.socket && !options.connect && around.stdinIsNobody) {
    result.error = nobodyOnStdio(*drop, around.naming);
    return result;
  }
  if (s.socket && around.peerOf != nullptr) s.peerAddress = around.peerOf(s.inFd);
  // Telnet on a sysop's own terminal or a pipe shows the negotiation as stray characters and
  // swallows the Enter after a typed 0xFF. A board's pty may carry its caller's telnet stream
  // untouched, so with a drop file it is the sysop's call.
  if (options.telnet && !drop && !s.socket) {
    result.error = sysopMessage(
        "--telnet needs the caller's connection (a socket) on standard input and "
        "output, or a board's drop file");
    return result;
  }

  // Boards translate character sets for their callers, so a board gets the
  // door's own CP437; a local terminal gets UTF-8 when its locale is UTF-8.
  // Without a board in between, only the caller's client knows its terminal.
  s.askTerminal = s.telnet && !s.board;
  // A board's pty or pipe may run the door's bytes through a screen of its own; only a socket
  // reaches the client's terminal itself.
  s.askClusterColumns = s.socket;
  switch (options.charset) {
    case Charset::kCodePage:
      s.encoding.utf8 = false;
      s.encoding.codePage = options.codePage;
      s.charsetFrom = CharsetFrom::kOption;
      break;
    case Charset::kUtf8:
      s.encoding.utf8 = true;
      s.charsetFrom = CharsetFrom::kOption;
      break;
    case Charset::kAuto:
      s.encoding.utf8 = !s.board && around.stdoutIsTerminal && around.utf8Locale;
      s.charsetFrom = s.askTerminal      ? CharsetFrom::kTerminalName
                      : s.board          ? CharsetFrom::kBoard
                      : s.encoding.utf8  ? CharsetFrom::kLocale
                                         : CharsetFrom::kNoUtf8;
  }
  // A caller's terminal wants CR LF and a real clear; a local pipe or file
  // gets the door's bytes as they are.
  s.encoding.crlf = s.board || s.socket || around.stdoutIsTerminal;
  s.encoding.clearOnFormFeed = s.encoding.crlf;
  // Every drop-file format says whether the caller has ANSI; one without sees escape codes as
  // text, and a screen reader reads each out. Only --graphics overrides what the board says.
  if (options.graphics != Graphics::kAuto) {
    s.plainText = options.graphics == Graphics::kPlain;
    s.graphicsFrom = GraphicsFrom::kOption;
  } else if (s.board && drop->ansi) {
    s.plainText = !*drop->ansi;
    s.graphicsFrom = GraphicsFrom::kDropFile;
  }
  // Only where the door has the caller's client to itself can it ask the terminal: a board in
  // between (stdio, or a connection the door dialled) translates for its callers, and its own
  // answer would be the board's.
  s.askCharset = options.charset == Charset::kAuto && !s.plainText &&
                 (s.askTerminal || (s.board && (s.channelFrom == ChannelFrom::kDropFile ||
                                                s.channelFrom == ChannelFrom::kBoardQuirk)));
  // A caller without ANSI is asked nothing: the question would show as text.
  if (s.plainText) s.askClusterColumns = false;
  // A board's menu may take its choice without Enter and pass the caller's Enter on, and a
  // listen-mode board forwards what it buffered at connect: such keys were never meant for the
  // door. A local pipe is a script, whose Enter is meant.
  s.dropTypeAhead = s.board || s.socket || around.stdinIsTerminal;
  // The sysop's own terminal is named by its TERM, as a caller's is by its telnet client.
  if (!s.board && !s.socket && around.stdoutIsTerminal) s.localTerminal = around.terminalName;

  // A caller on a socket is a remote caller even without a drop file (a
  // one-door board under inetd): an idle one must not hold the door forever.
  if (options.idleLimitSeconds) {
    if (*options.idleLimitSeconds > 0) {
      s.idleLimitSeconds = options.idleLimitSeconds;
      s.idleLimitFrom = LimitFrom::kOption;
    }
  } else if (s.board || s.socket) {
    s.idleLimitSeconds = kDefaultBoardIdleSeconds;
    s.idleLimitFrom = LimitFrom::kRemoteDefault;
  }
  if (options.timeLimitMinutes) {
    s.timeLimitMinutes = options.timeLimitMinutes;
    s.timeLimitFrom = LimitFrom::kOption;
  } else if (s.board && drop->minutesLeft) {
    s.timeLimitMinutes = drop->minutesLeft;
    s.timeLimitFrom = LimitFrom::kDropFile;
  }
  s.screenQuestions = screenQuestionsFor(s, around);
  return result;
}

}  // namespace gag
