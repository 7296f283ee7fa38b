#include "host/explain.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/caller_screen.h"
#include "host/dropfile_reader.h"
#include "host/text_reader.h"
#include "launch/dropfile_formats.h"
#include "launch/dropfile_choice.h"
#include "launch/dropfile_quirks.h"
#include "launch/sysop_message.h"

namespace gag {
namespace {

constexpr std::size_t kLabelWidth = 13;
constexpr int kPieceSize = 77;  // the door's own line buffer: 76 characters and a NUL

class Lines {
 public:
  void add(std::string_view label, const std::string& text) {
    std::string line = "  " + std::string(label) + ":";
    line.resize(std::max(line.size() + 1, kLabelWidth + 3), ' ');
    text_ += line + text + "\n";
  }
  DryRun end(int status, const std::string& refusal) {
    if (status == 0) {
      text_ += "It would run (exit status 0).\n";
    } else {
      text_ += "It would refuse to run (exit status 2), telling the sysop:\n  " + refusal + "\n";
    }
    return {text_, status};
  }

 private:
  std::string text_ = "gagspinner --explain: what this run would do (nothing is drawn)\n";
};

std::string standardInput(const Surroundings& around) {
  if (around.stdinIsSocket) return "a socket";
  if (around.stdinIsTerminal && !around.stdinTerminalIsOwn) {
    return "a terminal or pty the door does not lead (passed down to the board)";
  }
  if (around.stdinIsTerminal) return "a terminal or pty";
  if (around.stdinIsPipe) return "a pipe";
  return "neither a terminal nor a pipe (/dev/null, a file)";
}

void describeArguments(const HostOptions& options, Lines& lines) {
  const auto& a = options.doorArgs;
  if (a.size() < 4) {
    lines.add("numbers", "fewer than three: the door would show its usage notice and end");
    return;
  }
  const std::string count = a[1] == "0" ? "0 (count the jokes)" : a[1];
  lines.add("numbers",
            "JOKE_COUNT " + count + ", LINE_DELAY " + a[2] + " ms, FRAME_DELAY " + a[3] + " ms");
}

// Where the node comes from, or why there is none: the log's node= says the same.
std::string nodeInWords(const HostOptions& options, const std::optional<DropFile>& drop) {
  std::string file;
  if (drop) {
    file = drop->node ? "the drop file says " + std::to_string(*drop->node) + ", from " +
                            drop->nodeFrom
                      : "the drop file has none: " + drop->nodeFrom;
  }
  if (options.node) {
    return std::to_string(*options.node) + " (--node" + (file.empty() ? "" : "; " + file) + ")";
  }
  if (!drop) return "none";
  if (drop->node) return std::to_string(*drop->node) + " (from " + drop->nodeFrom + ")";
  return "none: " + drop->nodeFrom + "; --node N gives it";
}

void describeDropFile(const HostOptions& options, const DropFileResult& read, Lines& lines) {
  if (options.dropFile.empty()) {
    lines.add("drop file", "none: " + std::string(options.connect ? "the caller is on the "
                                                                    "connection"
                                                                  : "a local run"));
    if (options.node) lines.add("node", nodeInWords(options, std::nullopt));
    return;
  }
  // What the folder holds, so that a file left by another door is seen beside this run's.
  for (std::size_t i = 0; i < read.seen.size(); ++i) {
    const DropFileSeen& seen = read.seen[i];
    std::string line = seen.name + ", " + ageInWords(seen.ageSeconds) +
                       (seen.ageSeconds >= 0 ? " old" : "");
    if (read.chosen == i) {
      line += read.chosenWhy.empty() ? ": the one named" : ": chosen, " + read.chosenWhy;
    }
    lines.add("found", line);
  }
  if (!read.drop) return;
  const DropFile& drop = *read.drop;
  const DropFormatRow& row = dropFormatRow(drop.format);
  lines.add("drop file", read.source + " (" + std::string(row.name) + ")" +
                             (options.local ? ", but --local runs on this terminal" : ""));
  if (!drop.board.empty()) {
    const DropFileQuirk* quirk = door32Quirk(drop.board);
    lines.add("board", drop.board + (quirk != nullptr ? ", read with its quirks" : ""));
  }
  lines.add("node", nodeInWords(options, drop));
  lines.add("caller", drop.caller.empty() ? "(not named)" : drop.caller);
}

void describeGraphics(const HostOptions& options, const std::optional<DropFile>& drop,
                      const DoorSetup& s, Lines& lines) {
  std::string why;
  if (options.graphics != Graphics::kAuto) {
    why = "as --graphics says";
  } else if (s.board && drop->ansi) {
    why = *drop->ansi ? "as the drop file says" : "the drop file says the caller has no ANSI";
  } else {
    why = "nothing says otherwise";
  }
  lines.add("graphics", s.plainText ? "plain text, " + why +
                                          ": no escape codes, the joke without its fade, and "
                                          "\"DiZ THE ENTER\" once for the animation"
                                    : "ANSI, " + why);
}

void describeChannel(const HostOptions& options, const std::optional<DropFile>& drop,
                     const DoorSetup& s, const Surroundings& around, Lines& lines) {
  std::string channel;
  if (options.connect) {
    channel = "a connection to " + options.connect->text() + ", dialled at start-up (not now)";
  } else if (s.socket && drop && s.inFd == drop->handle) {
    channel = "socket " + std::to_string(s.inFd) + ", as the drop file says";
  } else if (s.socket && drop && s.inFd == drop->handleAsWritten) {
    channel = "socket " + std::to_string(s.inFd) +
              " from line 2: the board writes comm type 0 beside its socket";
  } else if (s.socket) {
    channel = "the socket on standard input and output";
  } else {
    channel = "standard input and output";
  }
  lines.add("channel", channel);
  lines.add("stdin", standardInput(around));
  lines.add("telnet", s.telnet ? "yes: the door negotiates with the caller's client itself"
                               : "no: whatever is on the other end speaks telnet, if anyone");
}

void describeCharset(const HostOptions& options, const DoorSetup& s, Lines& lines) {
  std::string why;
  if (options.charset != Charset::kAuto) {
    why = "as --charset says";
  } else if (s.charsetFromTerminal) {
    why = "until the caller's client names its terminal, whose name may pick UTF-8; behind "
          "ANSI, ANSI-BBS, VT100 or no name the terminal is asked";
  } else if (s.askCharset) {
    why = "unless the caller's terminal, asked, shows it decodes UTF-8";
  } else if (s.board) {
    why = "the door's own for a board, which translates for its callers";
  } else {
    why = s.encoding.utf8 ? "the terminal's locale is UTF-8" : "no UTF-8 terminal";
  }
  lines.add("charset", std::string(s.encoding.utf8 ? "UTF-8" : "CP437") + ", " + why);
}

void describeLimits(const HostOptions& options, const DoorSetup& s, Lines& lines) {
  lines.add("time limit", s.timeLimitMinutes
                              ? std::to_string(*s.timeLimitMinutes) + " minutes (" +
                                    (options.timeLimitMinutes ? "--time-limit" : "the drop file") +
                                    ")"
                              : "none");
  lines.add("idle limit", s.idleLimitSeconds
                              ? std::to_string(*s.idleLimitSeconds) + " seconds (" +
                                    (options.idleLimitSeconds ? "--idle-limit"
                                                              : "the default for a remote caller") +
                                    ")"
                              : "none");
}

void describeScreen(const std::optional<DropFile>& drop, const DoorSetup& s,
                    const Surroundings& around, Lines& lines) {
  // The run takes the first side that tells (host/caller_screen): what can be known now is given
  // as the answer, what only the caller can tell as the order the run will ask in.
  std::vector<std::string> ways;
  if (s.askTerminal) ways.push_back("the window the caller's client reports (NAWS)");
  if (!s.socket && around.terminalRows > 0) {
    ways.push_back(std::to_string(around.terminalRows) + " (the terminal's window)");
  } else if (drop && drop->pageLength && *drop->pageLength > 0) {
    ways.push_back(std::to_string(*drop->pageLength) + " (the drop file's page length)");
  } else {
    // Only a terminal or a socket has anybody on it to answer a position report.
    if (s.socket || around.stdoutIsTerminal) {
      ways.push_back("where the caller's cursor stops when asked (a position report)");
    }
    ways.push_back(std::to_string(kFallbackScreenRows) + " (nothing told)");
  }
  std::string rows;
  for (const std::string& way : ways) rows += (rows.empty() ? "" : ", else ") + way;
  lines.add("screen rows", rows);
}

void describeJokeFile(const DoorSetup& s, Lines& lines) {
  const std::string path = s.directory + "zrb-joke.txt";
  int error = 0;
  const std::unique_ptr<TextReader> reader = TextReader::open(path.c_str(), &error, s.jokeCharset);
  if (!reader) {
    lines.add("joke file", path + ": cannot be read (" + std::strerror(error) +
                               "): the door would show its banner and end");
    return;
  }
  char piece[kPieceSize];
  const int32_t jokes = reader->skipToSeparator(piece, kPieceSize, INT32_MAX, true);
  lines.add("joke file", path + ", " + std::to_string(jokes) + (jokes == 1 ? " joke" : " jokes"));
}

}  // namespace

DryRun explainRun(const HostOptions& options, const std::string& parseError,
                  const Surroundings& around) {
  Lines lines;
  if (!parseError.empty()) return lines.end(2, parseError);
  describeArguments(options, lines);
  DropFileResult read;
  std::optional<DropFile> drop;
  if (!options.dropFile.empty()) {
    read = readDropFile(options.dropFile);
    describeDropFile(options, read, lines);
    if (!read.drop) return lines.end(2, read.error);
    drop = read.drop;
  } else {
    describeDropFile(options, read, lines);
  }
  const DoorSetupResult decided = decideSetup(options, drop, around);
  if (!decided.error.empty()) return lines.end(2, decided.error);
  const DoorSetup& s = decided.setup;
  describeChannel(options, drop, s, around, lines);
  describeGraphics(options, drop, s, lines);
  describeCharset(options, s, lines);
  describeLimits(options, s, lines);
  describeScreen(drop, s, around, lines);
  describeJokeFile(s, lines);
  if (!s.recordPath.empty()) lines.add("recording", s.recordPath + " (not opened now)");
  if (!options.logPath.empty()) lines.add("log", options.logPath + " (not written now)");
  for (const std::string& warning : read.warnings) lines.add("warning", sysopMessage(warning));
  for (const std::string& warning : s.warnings) lines.add("warning", warning);
  return lines.end(0, "");
}

}  // namespace gag
