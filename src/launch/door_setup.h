// The run's plan, decided once before anything is drawn: from the options, the
// board's drop file and what the descriptors really are. The run executes it
// and --explain prints it; neither decides anything of it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/dropfile.h"
#include "launch/options.h"
#include "launch/screen_source.h"
#include "wire/output_encoder.h"

namespace gag {

/// Inactivity limit when a board launched the door and none was given.
inline constexpr int kDefaultBoardIdleSeconds = 300;

/// How the platform the door runs on writes what the sysop is told: its paths and the numbers
/// of its open files and sockets.
struct PlatformNaming {
  char separator = '/';                   ///< Between a path's folders.
  const char* numberWord = "descriptor";  ///< What the number of an open file or socket is.
  const char* socketWord = "socket";      ///< What a socket's number a board hands over is.
  const char* nullDevice = "/dev/null";   ///< The device that reads as empty.
  /// `path` in this platform's own separator: on Windows every '/' becomes '\\'.
  std::string shownPath(std::string_view path) const;
  /// `name` in the folder `prefix` (as --dir gives it, the '/' added), as the platform writes it.
  std::string shownInFolder(std::string_view prefix, std::string_view name) const;
  /// A socket a board hands over, by number: "socket 5" or "socket handle 5".
  std::string socketNamed(int number) const;
};

/// POSIX's names: descriptors, '/'.
inline constexpr PlatformNaming kPosixNaming{};
/// Windows's names: handles, '\\', NUL, and DOOR32.SYS's own "socket handle".
inline constexpr PlatformNaming kWindowsNaming{'\\', "handle", "socket handle", "NUL"};

/// What the descriptors and the locale are, as probed; tests fill it by hand.
struct Surroundings {
  /// How the sysop's messages name paths and channels on this platform.
  PlatformNaming naming = kPosixNaming;
  bool stdinIsSocket = false;   ///< Standard input is a connected stream socket.
  bool stdoutIsSocket = false;  ///< Standard output is a connected stream socket.
  bool stdoutIsTerminal = false;  ///< Standard output is a terminal or a pty.
  bool stdinIsTerminal = false;   ///< Standard input is a terminal or a pty.
  /// Standard input is the controlling terminal of a session the door leads: a pty a board
  /// made for it, not one it passed on from a shell.
  bool stdinTerminalIsOwn = false;
  bool stdinIsPipe = false;       ///< Standard input is a pipe or FIFO.
  /// Standard input is closed, or /dev/null (NUL): a device no caller can be on.
  bool stdinIsNobody = false;
  bool utf8Locale = false;
  /// The rows of the terminal standard output is, 0 when it is none or will not say.
  int terminalRows = 0;
  /// The name TERM gives the terminal standard output is; empty when it is none or unnamed.
  std::string terminalName;
  /// The connection --connect made; the channel whenever --connect is given.
  int connectedFd = -1;
  /// Whether descriptor `fd` is an open socket; asked only for a handle from the drop file.
  bool (*isSocket)(int fd) = nullptr;
  /// The network address and port at the other end of socket `fd` ("192.0.2.7:40112",
  /// "[2001:db8::7]:40112"), or empty; asked once the channel is chosen.
  std::string (*peerOf)(int fd) = nullptr;
  /// A terminal on standard input and output answers a cursor position report; a Windows
  /// console does not.
  bool terminalAnswersCursor = true;
};

/// Where the run's channel to its caller comes from.
enum class ChannelFrom : std::uint8_t {
  kStandardIo,      ///< Standard input and output, whatever they are.
  kStandardSocket,  ///< The socket on standard input and output: a one-door board.
  kDropFile,        ///< The socket the drop file names.
  kBoardQuirk,      ///< DOOR32.SYS line 2's socket, beside the comm type 0 the board writes.
  kConnect,         ///< The connection --connect dials to the board.
};

/// Why the caller gets the character set it gets.
enum class CharsetFrom : std::uint8_t {
  kOption,        ///< --charset.
  kTerminalName,  ///< The terminal type the caller's client names, once it does.
  kBoard,         ///< A board translates the door's own CP437 for its callers.
  kLocale,        ///< A local terminal whose locale is UTF-8.
  kNoUtf8,        ///< No UTF-8 terminal: a pipe, a file, or a locale that is not UTF-8.
};

/// Why the caller gets ANSI or plain text.
enum class GraphicsFrom : std::uint8_t {
  kOption,    ///< --graphics.
  kDropFile,  ///< The drop file says whether the caller has ANSI.
  kDefault,   ///< Nothing says: ANSI.
};

/// Where a limit comes from.
enum class LimitFrom : std::uint8_t {
  kNone,           ///< No limit.
  kOption,         ///< --idle-limit or --time-limit.
  kDropFile,       ///< The time left the drop file grants.
  kRemoteDefault,  ///< kDefaultBoardIdleSeconds, for a caller who is not at the keyboard.
};

/// One side the run asks for the caller's screen rows, in the order it asks.
struct ScreenQuestion {
  ScreenSource source = ScreenSource::kFallback;
  int rows = 0;  ///< The answer already known while planning; 0: only the run will learn it.
  bool operator==(const ScreenQuestion&) const = default;
};

/// The run's plan: its channel and the rules it keeps, and what the sysop is told of them.
struct DoorSetup {
  int inFd = 0;
  int outFd = 1;
  ChannelFrom channelFrom = ChannelFrom::kStandardIo;
  bool socket = false;  ///< The channel is a socket: sent to and received from as one.
  bool board = false;   ///< A board launched the door; otherwise a local run.
  bool telnet = false;  ///< The channel carries the caller's own telnet session.
  /// A one-door board (telnet, no board): ask the client for its window size and terminal type.
  bool askTerminal = false;
  /// The caller's own terminal is at the channel's end (a socket, no board's screen between):
  /// a UTF-8 one may be asked how it draws the clusters terminals disagree on.
  bool askClusterColumns = false;
  /// Why `encoding` has its charset; kTerminalName: the type the client names picks it.
  CharsetFrom charsetFrom = CharsetFrom::kNoUtf8;
  /// The door talks to the caller's client itself (a one-door board, a socket from the drop
  /// file) and nothing fixed the character set: where the name the client gives does not settle
  /// it, the terminal is asked whether it decodes UTF-8.
  bool askCharset = false;
  /// The caller's terminal takes no escape sequences: plain text only.
  bool plainText = false;
  GraphicsFrom graphicsFrom = GraphicsFrom::kDefault;  ///< Why `plainText` is what it is.
  /// Keys already waiting when the door first writes were typed for the board: dropped.
  bool dropTypeAhead = false;
  EncoderOptions encoding;
  JokeCharset jokeCharset = JokeCharset::kAuto;  ///< How the joke file's bytes are read.
  std::string directory;                ///< The prefix the joke file's name is appended to.
  /// The joke file's path as the platform writes it, for the sysop: the file is opened (and
  /// remembered by --seen) as `directory` and its name, whatever this says.
  std::string jokeFileShown;
  PlatformNaming naming;  ///< How the sysop's messages name paths and channels.
  std::optional<int> idleLimitSeconds;  ///< nullopt: no inactivity limit.
  LimitFrom idleLimitFrom = LimitFrom::kNone;
  std::optional<int> timeLimitMinutes;  ///< nullopt: no time limit.
  LimitFrom timeLimitFrom = LimitFrom::kNone;
  std::string recordPath;
  int pageLength = 0;  ///< The caller's rows as the board's drop file gives them; 0: not given.
  /// The sides asked for the caller's screen rows, most trusted first, ending in kFallback;
  /// a side whose answer is known while planning is the last asked before kFallback.
  std::vector<ScreenQuestion> screenQuestions;

  // The board and its caller, as the drop file names them (empty or nullopt without one).
  std::string_view dropFormat;  ///< The format's name, "DOOR32.SYS".
  std::optional<int> node;      ///< The board's node; nullopt when nothing gives one.
  bool nodeFromOption = false;  ///< `node` is --node's, not the drop file's.
  std::optional<int> dropFileNode;  ///< The node the drop file gives, --node or not.
  std::string nodeFrom;  ///< Where in the drop file its node comes from, or why it has none.
  std::string caller;           ///< The caller's name.
  std::string boardName;        ///< The board's name (DOOR32.SYS line 4).
  bool boardQuirks = false;     ///< The board is one the door reads with its quirks.
  /// Whether the caller's terminal takes ANSI, as the drop file says; nullopt: nobody said.
  std::optional<bool> callerTakesAnsi;

  // The caller's memory (--seen): empty `seenPath`, or no caller, remembers nothing.
  std::string seenPath;
  int seenKeep = kDefaultSeenKeep;
  std::string seenCaller;  ///< --seen-caller, else the drop file's caller.

  /// Where the channel's socket leads, learnt as it is chosen (a connection the caller resets
  /// no longer names its peer by the end): the caller's address, or with --connect the
  /// board's; empty when the channel is no network socket.
  std::string peerAddress;

  /// A local run on a terminal: the name its TERM gives it; empty otherwise.
  std::string localTerminal;
  /// Lines for the sysop (never the caller) about a setup that may not be what the board
  /// meant, each starting "gagspinner: ".
  std::vector<std::string> warnings;
};

/// The setup, or a one-line message starting "gagspinner: ".
struct DoorSetupResult {
  DoorSetup setup;
  std::string error;
};

/// The warning for a DOOR32.SYS that names socket `handle` while standard input is
/// `standardInput` ("a terminal", "a pipe"), without the "gagspinner: " prefix.
std::string ambiguousSocketWarning(int handle, std::string_view standardInput,
                                   const PlatformNaming& naming);

/// Decides the run's setup from its options, its drop file (if any) and its surroundings.
DoorSetupResult decideSetup(const HostOptions& options, const std::optional<DropFile>& drop,
                            const Surroundings& around);

}  // namespace gag
