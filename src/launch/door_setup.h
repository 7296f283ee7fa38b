// How a run talks to its caller, decided once before anything is drawn: from
// the options, the board's drop file and what the descriptors really are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/dropfile.h"
#include "launch/options.h"
#include "wire/output_encoder.h"

namespace gag {

/// Inactivity limit when a board launched the door and none was given.
inline constexpr int kDefaultBoardIdleSeconds = 300;

/// What the descriptors and the locale are, as probed; tests fill it by hand.
struct Surroundings {
  bool stdinIsSocket = false;   ///< Standard input is a connected stream socket.
  bool stdoutIsSocket = false;  ///< Standard output is a connected stream socket.
  bool stdoutIsTerminal = false;  ///< Standard output is a terminal or a pty.
  bool stdinIsTerminal = false;   ///< Standard input is a terminal or a pty.
  /// Standard input is the controlling terminal of a session the door leads: a pty a board
  /// made for it, not one it passed on from a shell.
  bool stdinTerminalIsOwn = false;
  bool stdinIsPipe = false;       ///< Standard input is a pipe or FIFO.
  bool utf8Locale = false;
  /// The rows of the terminal standard output is, 0 when it is none or will not say.
  int terminalRows = 0;
  /// The name TERM gives the terminal standard output is; empty when it is none or unnamed.
  std::string terminalName;
  /// The connection --connect made; the channel whenever --connect is given.
  int connectedFd = -1;
  /// Whether descriptor `fd` is an open socket; asked only for a handle from the drop file.
  bool (*isSocket)(int fd) = nullptr;
};

/// The channel and the rules of one run.
struct DoorSetup {
  int inFd = 0;
  int outFd = 1;
  bool socket = false;  ///< The channel is a socket: sent to and received from as one.
  bool board = false;   ///< A board launched the door; otherwise a local run.
  bool telnet = false;  ///< The channel carries the caller's own telnet session.
  /// A one-door board (telnet, no board): ask the client for its window size and terminal type.
  bool askTerminal = false;
  /// The terminal type the client names picks the character set (no --charset given).
  bool charsetFromTerminal = false;
  /// The door talks to the caller's client itself (a one-door board, a socket from the drop
  /// file) and nothing fixed the character set: where the name the client gives does not settle
  /// it, the terminal is asked whether it decodes UTF-8.
  bool askCharset = false;
  /// The caller's terminal takes no escape sequences: plain text only (--graphics, or the drop
  /// file says the caller has no ANSI).
  bool plainText = false;
  /// Keys already waiting when the door first writes were typed for the board: dropped.
  bool dropTypeAhead = false;
  EncoderOptions encoding;
  JokeCharset jokeCharset = JokeCharset::kAuto;  ///< How the joke file's bytes are read.
  std::string directory;                ///< The prefix the joke file's name is appended to.
  std::optional<int> idleLimitSeconds;  ///< nullopt: no inactivity limit.
  std::optional<int> timeLimitMinutes;  ///< nullopt: no time limit.
  std::string recordPath;
  int pageLength = 0;  ///< The caller's rows as the board's drop file gives them; 0: not given.
  std::optional<int> node;  ///< The board's node; nullopt when nothing gives one.
  bool nodeFromOption = false;  ///< `node` is --node's, not the drop file's.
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
std::string ambiguousSocketWarning(int handle, std::string_view standardInput);

/// Decides the run's setup from its options, its drop file (if any) and its surroundings.
DoorSetupResult decideSetup(const HostOptions& options, const std::optional<DropFile>& drop,
                            const Surroundings& around);

}  // namespace gag
