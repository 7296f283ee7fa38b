#include "host/explain.h"

#include <cstring>
#include <string>
#include <string_view>

#include "door/host_services.h"
#include "host/dropfile_reader.h"
#include "host/run_plan.h"
#include "host/text_reader.h"
#include "launch/dropfile_choice.h"
#include "launch/sysop_message.h"
#include "wire/code_page.h"

namespace gag {
namespace {

// Every line below prints a part of the run's plan (host/run_plan.h) or a fact the probe found;
// none decides anything, so the dry run cannot drift from the run.

constexpr std::size_t kLabelWidth = 13;

// Gathers the report in print order; end() adds the verdict and hands back the whole text, so it
// comes last.
class Lines {
 public:
  void add(std::string_view label, const std::string& text) {
    std::string line = "  " + std::string(label) + ":";
    // Texts line up at column 16: "node" takes 2 + 4 + 1 = 7 characters and is padded to 16. A
    // label of more than 12 characters pushes its text right but still gets one space.
    line.resize(std::max(line.size() + 1, kLabelWidth + 3), ' ');
    text_ += line + text + "\n";
  }
  // The wording knows two outcomes only, so `status` must be 0 or 2; `refusal` is ignored when it
  // is 0.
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
  const std::string nobody = around.naming.nullDevice;
  if (around.stdinIsSocket) return "a socket";
  if (around.stdinIsTerminal && !around.stdinTerminalIsOwn) {
    return "a terminal or pty the door does not lead (passed down to the board)";
  }
  if (around.stdinIsTerminal) return "a terminal or pty";
  if (around.stdinIsPipe) return "a pipe";
  return "neither a terminal nor a pipe (" + nobody + ", a file)";
}

// `meaning` is what the number as read means, when it is not the plain number.
std::string numberText(const DoorNumber& number, std::string_view unit, const char* meaning) {
  std::string text = std::to_string(number.read) + std::string(unit);
  std::string notes;
  if (number.changed()) notes = "typed " + number.typed + ", read in 16 bits";
  if (meaning != nullptr) notes += (notes.empty() ? "" : "; ") + std::string(meaning);
  return notes.empty() ? text : text + " (" + notes + ")";
}

const char* delayMeaning(const DoorNumber& delay) {
  return delay.read > 0 ? nullptr : "no pause";
}

void describeNumbers(const RunPlan& plan, Lines& lines) {
  if (!plan.numbers) {
    lines.add("numbers", "fewer than three: the door would show its usage notice and end");
    return;
  }
  const DoorNumbers& n = *plan.numbers;
  lines.add("numbers",
            "JOKE_COUNT " + numberText(n.jokeCount, "", n.countsJokes() ? "count the jokes" : nullptr) +
                ", LINE_DELAY " + numberText(n.lineDelay, " ms", delayMeaning(n.lineDelay)) +
                ", FRAME_DELAY " + numberText(n.frameDelay, " ms", delayMeaning(n.frameDelay)));
}

// Where the node comes from, or why there is none: the log's node= says the same.
std::string nodeInWords(const DoorSetup& s) {
  std::string file;
  if (!s.dropFormat.empty()) {
    file = s.dropFileNode
               ? "the drop file says " + std::to_string(*s.dropFileNode) + ", from " + s.nodeFrom
               : "the drop file has none: " + s.nodeFrom;
  }
  if (s.nodeFromOption && s.node) {
    return std::to_string(*s.node) + " (--node" + (file.empty() ? "" : "; " + file) + ")";
  }
  if (s.dropFormat.empty()) return "none";
  if (s.node) return std::to_string(*s.node) + " (from " + s.nodeFrom + ")";
  return "none: " + s.nodeFrom + "; --node N gives it";
}

void describeDropFile(const HostOptions& options, const RunPlan& plan, Lines& lines) {
  const DoorSetup& s = plan.setup;
  const DropFileResult& read = plan.dropFile;
  if (options.dropFile.empty()) {
    lines.add("drop file", s.channelFrom == ChannelFrom::kConnect
                               ? "none: the caller is on the connection"
                               : "none: a local run");
    if (s.nodeFromOption) lines.add("node", nodeInWords(s));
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
  if (s.dropFormat.empty()) return;
  lines.add("drop file", s.naming.shownPath(read.source) + " (" + std::string(s.dropFormat) + ")" +
                             (s.board ? "" : ", but --local runs on this terminal"));
  if (!s.boardName.empty()) {
    lines.add("board", s.boardName + (s.boardQuirks ? ", read with its quirks" : ""));
  }
  lines.add("node", nodeInWords(s));
  lines.add("caller", s.caller.empty() ? "(not named)" : s.caller);
  // Said by the drop file's lines, so that a refusal further on does not hide them.
  for (const std::string& warning : read.warnings) lines.add("warning", sysopMessage(warning));
}

void describeGraphics(const DoorSetup& s, Lines& lines) {
  std::string why = "nothing says otherwise";
  if (s.graphicsFrom == GraphicsFrom::kOption) {
    why = "as --graphics says";
  } else if (s.graphicsFrom == GraphicsFrom::kDropFile) {
    why = s.plainText ? "the drop file says the caller has no ANSI" : "as the drop file says";
  }
  lines.add("graphics", s.plainText ? "plain text, " + why +
                                          ": no escape codes, the joke without its fade, and "
                                          "\"DiZ THE ENTER\" once for the animation"
                                    : "ANSI, " + why);
}

std::string channelText(const HostOptions& options, const DoorSetup& s) {
  switch (s.channelFrom) {
    case ChannelFrom::kConnect:
      return "a connection to " + (options.connect ? options.connect->text() : std::string()) +
             ", dialled at start-up (not now); the log names it board=, not the caller";
    case ChannelFrom::kDropFile:
      return s.naming.socketNamed(s.inFd) + ", as the drop file says";
    case ChannelFrom::kBoardQuirk:
      return s.naming.socketNamed(s.inFd) +
             " from line 2: the board writes comm type 0 beside its socket";
    case ChannelFrom::kStandardSocket:
      return "the socket on standard input and output";
    case ChannelFrom::kStandardIo:
      break;
  }
  return "standard input and output";
}

void describeChannel(const HostOptions& options, const DoorSetup& s, const Surroundings& around,
                     Lines& lines) {
  lines.add("channel", channelText(options, s));
  if (!s.peerAddress.empty() && s.channelFrom != ChannelFrom::kConnect) {
    lines.add("from", s.peerAddress + " (the caller's address, logged as from=)");
  }
  lines.add("stdin", standardInput(around));
  lines.add("telnet", s.telnet ? "yes: the door negotiates with the caller's client itself"
                               : "no: whatever is on the other end speaks telnet, if anyone");
}

std::string charsetName(const EncoderOptions& encoding) {
  if (encoding.utf8) return "UTF-8";
  std::string name(codePageName(encoding.codePage));
  for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return name;
}

const char* charsetWhy(const DoorSetup& s) {
  switch (s.charsetFrom) {
    case CharsetFrom::kOption:
      return "as --charset says";
    case CharsetFrom::kTerminalName:
      return "until the caller's client names its terminal, whose name may pick UTF-8; behind "
             "ANSI, ANSI-BBS, VT100 or no name the terminal is asked";
    case CharsetFrom::kBoard:
      // A socket handed over has nobody in between to translate: its terminal is asked.
      return s.askCharset ? "unless the caller's terminal, asked, shows it decodes UTF-8"
                          : "the door's own for a board, which translates for its callers";
    case CharsetFrom::kLocale:
      return "the terminal's locale is UTF-8";
    case CharsetFrom::kNoUtf8:
      break;
  }
  return "no UTF-8 terminal";
}

std::string limitText(const std::optional<int>& value, LimitFrom from, const char* unit,
                      const char* option) {
  if (!value) return "none";
  const char* why = from == LimitFrom::kOption     ? option
                    : from == LimitFrom::kDropFile ? "the drop file"
                                                   : "the default for a remote caller";
  return std::to_string(*value) + " " + unit + " (" + why + ")";
}

std::string screenQuestionText(const ScreenQuestion& question) {
  switch (question.source) {
    case ScreenSource::kTelnet:
      return "the window the caller's client reports (NAWS)";
    case ScreenSource::kTerminal:
      return question.rows > 0 ? std::to_string(question.rows) + " (the terminal's window)"
                               : "the terminal's window, once it tells";
    case ScreenSource::kDropFile:
      return std::to_string(question.rows) + " (the drop file's page length)";
    case ScreenSource::kCursorReport:
      return "where the caller's cursor stops when asked (a position report)";
    case ScreenSource::kFallback:
      break;
  }
  return std::to_string(kDefaultScreenRows) + " (nothing told)";
}

void describeScreen(const DoorSetup& s, Lines& lines) {
  std::string rows;
  for (const ScreenQuestion& question : s.screenQuestions) {
    rows += (rows.empty() ? "" : ", else ") + screenQuestionText(question);
  }
  lines.add("screen rows", rows);
}

void describeColumns(const DoorSetup& s, Lines& lines) {
  const bool mayBeUtf8 = s.encoding.utf8 || s.charsetFrom == CharsetFrom::kTerminalName;
  if (!mayBeUtf8) {
    lines.add("columns", "one for each character sent (" + charsetName(s.encoding) + ")");
  } else if (s.askClusterColumns) {
    lines.add("columns", "as most terminals count them, each character's own; a UTF-8 "
                         "terminal is asked how it draws the joke's signs and emoji sequences "
                         "when it holds some");
  } else {
    lines.add("columns", "as most terminals count them, each character's own");
  }
}

void describeJokeFile(const DoorSetup& s, const JokeFileSurvey& survey, Lines& lines) {
  const std::string readAs = s.jokeCharset == JokeCharset::kAuto
                                 ? ""
                                 : ", read as " + std::string(jokeCharsetName(s.jokeCharset));
  if (survey.openError != 0) {
    lines.add("joke file", survey.path + ": cannot be read (" +
                               TextReader::openErrorText(survey.openError) +
                               "): the door would show its banner and end");
    return;
  }
  if (survey.stopped) {
    lines.add("joke file", survey.path + ": not counted to its end, a stop signal came first" +
                               readAs);
    return;
  }
  lines.add("joke file", survey.path + ", " + std::to_string(survey.jokes) +
                             (survey.jokes == 1 ? " joke" : " jokes") + readAs);
}

void describeMemory(const RunPlan& plan, Lines& lines) {
  const DoorSetup& s = plan.setup;
  if (s.seenPath.empty()) return;
  const SeenSurvey seen = surveySeenMemory(plan);
  if (seen.callerKey.empty()) {
    lines.add("memory", s.naming.shownPath(s.seenPath) + ", but no caller is named to remember for");
    return;
  }
  std::string held = !seen.problem.empty() ? seen.problem
                     : !seen.exists        ? "not made yet"
                                           : std::to_string(seen.callers) +
                                          (seen.callers == 1 ? " caller" : " callers") +
                                          " remembered, " + std::to_string(seen.remembered) +
                                          (seen.remembered == 1 ? " joke" : " jokes") +
                                          " of this joke file for this one";
  lines.add("memory", s.naming.shownPath(s.seenPath) + " (" + held + "), caller key '" + seen.callerKey +
                          "': the last " + std::to_string(s.seenKeep) + " jokes shown to " +
                          s.seenCaller + " are left out of the draw");
}

}  // namespace

DryRun explainRun(const OptionsResult& parsed, const Surroundings& around, StopClock* stops) {
  Lines lines;
  if (!parsed.error.empty()) return lines.end(2, parsed.error);
  const HostOptions& options = parsed.options;
  DropFileResult read;
  if (!options.dropFile.empty()) read = readDropFile(options.dropFile);
  const RunPlan plan = planRun(options, read, around);
  describeNumbers(plan, lines);
  describeDropFile(options, plan, lines);
  if (!plan.error.empty()) return lines.end(2, plan.error);
  const DoorSetup& s = plan.setup;
  describeChannel(options, s, around, lines);
  describeGraphics(s, lines);
  lines.add("charset", charsetName(s.encoding) + ", " + charsetWhy(s));
  lines.add("time limit", limitText(s.timeLimitMinutes, s.timeLimitFrom, "minutes", "--time-limit"));
  lines.add("idle limit", limitText(s.idleLimitSeconds, s.idleLimitFrom, "seconds", "--idle-limit"));
  describeScreen(s, lines);
  describeColumns(s, lines);
  const JokeFileSurvey survey = surveyJokeFile(plan, stops);
  describeJokeFile(s, survey, lines);
  describeMemory(plan, lines);
  if (!s.recordPath.empty()) {
    lines.add("recording", s.naming.shownPath(s.recordPath) + " (not opened now)");
  }
  if (!options.logPath.empty()) {
    lines.add("log", s.naming.shownPath(options.logPath) + " (not written now)");
  }
  if (!parsed.notice.empty()) lines.add("warning", parsed.notice);
  for (const std::string& warning : parsed.warnings) lines.add("warning", warning);
  for (const std::string& warning : s.warnings) lines.add("warning", warning);
  for (const std::string& warning : survey.warnings) lines.add("warning", warning);
  return lines.end(0, "");
}

}  // namespace gag
