#include "launch/options.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "launch/sysop_message.h"
#include "wire/log_text.h"
#include "wire/whole_number.h"

namespace gag {
namespace {

// Options may stand before and between the numbers: a dash and a letter (or a second
// dash) make an option there, while a lone "-" and a negative number are the door's, as
// is anything without a dash.
bool isOption(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
}

// UTF-8, or one of the code pages the joke file may be in too, by the same names.
bool parseCharset(std::string_view text, HostOptions& options) {
  const auto charset = parseJokeCharset(text);
  if (!charset || *charset == JokeCharset::kAuto) return false;
  const auto page = codePageOf(*charset);
  options.charset = page ? Charset::kCodePage : Charset::kUtf8;
  options.codePage = page.value_or(CodePage::kCp437);
  return true;
}

// One row per option: adding an option means adding its row (and its field in
// HostOptions); the parser and --help both read this table.
struct OptionRule {
  std::string_view shortName;  // "-D"; empty when the option has only its long name.
  std::string_view longName;   // "--dropfile".
  std::string_view valueName;  // How --help names the value; empty for a flag.
  std::string_view needs;      // What the value must be, for messages.
  std::string_view help;       // The rest of the option's --help line.
  // Stores the value (empty for a flag); false when the value is not acceptable.
  bool (*apply)(std::string_view value, HostOptions& options);
};

constexpr OptionRule kOptions[] = {
    {"-D", "--dropfile", "PATH", "a path",
     "drop file (DOOR32.SYS, CHAIN.TXT, ...) or its directory",
     [](std::string_view v, HostOptions& o) {
       o.dropFile = v;
       return true;
     }},
    {"", "--dir", "DIR", "a directory", "directory that holds zrb-joke.txt (default: here)",
     [](std::string_view v, HostOptions& o) {
       o.directory = std::string(v);
       return true;
     }},
    {"", "--charset", "SET", "utf8 or a code page (cp437, cp850, cp866, koi8-r, iso-8859-2, ...)",
     "the caller's terminal: utf8, cp437 or a code page",
     [](std::string_view v, HostOptions& o) { return parseCharset(v, o); }},
    {"", "--joke-charset", "SET",
     "auto, utf-8 or a code page (cp437, cp866, koi8-r, windows-1251, iso-8859-2, ...)",
     "zrb-joke.txt is in auto (default), utf-8 or a code page",
     [](std::string_view v, HostOptions& o) {
       const auto charset = parseJokeCharset(v);
       if (charset) o.jokeCharset = *charset;
       return charset.has_value();
     }},
    {"", "--graphics", "MODE", "ansi, plain or auto",
     "the caller's screen: ansi, plain or auto (default)",
     [](std::string_view v, HostOptions& o) {
       if (v == "ansi") o.graphics = Graphics::kAnsi;
       if (v == "plain") o.graphics = Graphics::kPlain;
       if (v == "auto") o.graphics = Graphics::kAuto;
       return v == "ansi" || v == "plain" || v == "auto";
     }},
    {"", "--telnet", "", "", "the connection is the caller's own telnet session",
     [](std::string_view, HostOptions& o) { return o.telnet = true; }},
    {"", "--idle-limit", "SECONDS", "a whole number of seconds",
     "end the run after SECONDS without a key (0: never)",
     [](std::string_view v, HostOptions& o) {
       o.idleLimitSeconds = parseWholeNumber(v, 0);
       return o.idleLimitSeconds.has_value();
     }},
    {"", "--time-limit", "MINUTES", "a whole number of minutes, 0 or more",
     "end the run after MINUTES (0: now; default: drop file)",
     [](std::string_view v, HostOptions& o) {
       o.timeLimitMinutes = parseWholeNumber(v, 0);
       return o.timeLimitMinutes.has_value();
     }},
    {"", "--local", "", "", "run in this terminal even with a drop file",
     [](std::string_view, HostOptions& o) { return o.local = true; }},
    {"", "--record", "FILE", "a file name", "also record what the caller is sent (asciicast v2)",
     [](std::string_view v, HostOptions& o) {
       o.recordPath = v;
       return true;
     }},
    {"", "--log", "FILE", "a file name", "append one line about the run to FILE",
     [](std::string_view v, HostOptions& o) {
       o.logPath = v;
       return true;
     }},
    {"", "--connect", "HOST:PORT", "HOST:PORT or unix:PATH",
     "dial a board waiting for its door (or unix:PATH)",
     [](std::string_view v, HostOptions& o) {
       o.connect = parseConnectTarget(v);
       return o.connect.has_value();
     }},
    {"", "--explain", "", "", "say what this run would do and why, then stop",
     [](std::string_view, HostOptions& o) { return o.explain = true; }},
    {"", "--seen", "FILE", "a file name",
     "remember the jokes each caller was shown; draw others",
     [](std::string_view v, HostOptions& o) {
       o.seenPath = v;
       return true;
     }},
    {"", "--seen-keep", "N", "a whole number from 1 to 100",
     "jokes --seen remembers per caller (default 5)",
     [](std::string_view v, HostOptions& o) {
       const auto keep = parseWholeNumber(v, 1, kMaxSeenKeep);
       if (keep) o.seenKeep = *keep;
       return keep.has_value();
     }},
    {"", "--seen-caller", "NAME", "a name",
     "remember for NAME (default: the drop file's caller)",
     [](std::string_view v, HostOptions& o) {
       o.seenCaller = v;
       return !v.empty();
     }},
    {"", "--node", "N", "a whole number from 1 to 65535",
     "the node, when the drop file lacks or misstates it",
     [](std::string_view v, HostOptions& o) {
       o.node = parseWholeNumber(v, 1, kMaxNode);
       return o.node.has_value();
     }},
    {"-h", "--help", "", "", "show this text and exit",
     [](std::string_view, HostOptions& o) { return o.help = true; }},
    {"", "--version", "", "", "show the version and exit",
     [](std::string_view, HostOptions& o) { return o.version = true; }},
};

// How much of an ignored argument a message shows: it may be a caller's own text.
constexpr std::size_t kShownArgument = 40;

// The column where an option's --help description starts.
constexpr std::size_t kHelpColumn = 25;

std::string failure(const std::string& message) { return sysopMessage(message); }

const OptionRule* findRule(std::string_view name) {
  for (const OptionRule& rule : kOptions) {
    if (!name.empty() && (rule.shortName == name || rule.longName == name)) return &rule;
  }
  return nullptr;
}

}  // namespace

OptionsResult parseOptions(int argc, const char* const* argv, const ReadResponseFile& read) {
  OptionsResult result;
  HostOptions& options = result.options;
  options.doorArgs.emplace_back(argc > 0 && argv[0] ? argv[0] : "gagspinner");
  // A response file's arguments go in where it stood, so the list grows as it is read.
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
  int responseFiles = 0;
  // The value each option was last given, to tell the sysop of one given twice (a response
  // file and the command line both naming it): the last one is used.
  std::vector<std::pair<const OptionRule*, std::string>> given;

  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (read && arg.size() > 1 && arg[0] == '@') {
      if (++responseFiles > kMaxResponseFiles) {
        result.error = failure(std::string(arg) + ": more than " +
                               std::to_string(kMaxResponseFiles) +
                               " response files (does one name itself?)");
        return result;
      }
      std::string error;
      const auto more = responseFileArgs(std::string(arg.substr(1)), read, error);
      if (!more) {
        result.error = error;
        return result;
      }
      args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, more->begin(), more->end());
      continue;
    }
    if (arg == "--") {
      ++i;
      break;
    }
    if (!isOption(arg)) {
      options.doorArgs.emplace_back(arg);
      // What follows the third number is the door's to ignore: a board may append the
      // caller's own text there, which must never become an option.
      if (options.doorArgs.size() == 1 + kDoorNumbers) {
        ++i;
        break;
      }
      continue;
    }

    std::string_view name = arg;
    std::optional<std::string_view> attached;
    if (arg.starts_with("--")) {
      if (auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        attached = arg.substr(eq + 1);
      }
    }
    const OptionRule* rule = findRule(name);
    if (!rule) {
      result.error = failure("unknown option '" + std::string(arg) + "' (see --help)");
      return result;
    }
    const std::string written(name);
    if (rule->valueName.empty()) {
      if (attached) {
        result.error = failure(written + " takes no value");
        return result;
      }
      rule->apply({}, options);
      continue;
    }
    std::string_view value;
    if (attached) {
      value = *attached;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    if (value.empty()) {
      result.error = failure(written + " needs " + std::string(rule->needs));
      return result;
    }
    if (!rule->apply(value, options)) {
      result.error = failure(written + " needs " + std::string(rule->needs) + ", not '" +
                             std::string(value) + "'");
      return result;
    }
    const auto earlier = std::find_if(given.begin(), given.end(),
                                      [&](const auto& g) { return g.first == rule; });
    if (earlier == given.end()) {
      given.emplace_back(rule, value);
    } else if (earlier->second != value) {
      result.warnings.push_back(sysopMessage(
          std::string(rule->longName) + " is given twice, '" +
          logFieldText(earlier->second, kShownArgument) + "' and then '" +
          logFieldText(value, kShownArgument) + "': the last is used"));
      earlier->second = value;
    }
  }
  const bool afterNumbers = options.doorArgs.size() == 1 + kDoorNumbers;
  int optionLike = 0;
  std::string first;
  for (; i < args.size(); ++i) {
    options.doorArgs.emplace_back(args[i]);
    const std::string_view arg = args[i];
    if (afterNumbers && isOption(arg) && arg != "--" && optionLike++ == 0) first = arg;
  }
  if (optionLike > 0) {
    // Said once, so an option written last by habit is not lost without a word.
    result.notice = sysopMessage(
        "ignored after the three numbers: '" + logFieldText(first, kShownArgument) + "'" +
        (optionLike > 1 ? " and " + std::to_string(optionLike - 1) + " more" : std::string()) +
        " (options go before the numbers)");
  }
  return result;
}

std::string usageText(std::string_view program) {
  std::string text = "Usage: " + std::string(program) +
                     " [options] JOKE_COUNT LINE_DELAY FRAME_DELAY\n"
                     "\n"
                     "Shows joke 1 to JOKE_COUNT of zrb-joke.txt at random (0: count the jokes),\n"
                     "fading each line in with LINE_DELAY ms pauses, then loops an animation with\n"
                     "FRAME_DELAY ms pauses until the caller presses Enter.\n"
                     "\n"
                     "Options may come before or between the numbers; what follows the third\n"
                     "number is ignored. A negative number is a number, not an option, and --\n"
                     "ends the options. @FILE reads more options from FILE, one a line (#\n"
                     "starts a comment).\n"
                     "\n"
                     "Options:\n";
  for (const OptionRule& rule : kOptions) {
    std::string names = "  ";
    if (!rule.shortName.empty()) {
      names += rule.shortName;
      names += ", ";
    }
    names += rule.longName;
    if (!rule.valueName.empty()) {
      names += ' ';
      names += rule.valueName;
    }
    names.resize(std::max(names.size() + 2, kHelpColumn), ' ');
    text += names + std::string(rule.help) + "\n";
  }
  return text;
}

std::string directoryPrefix(const std::optional<std::string>& dir) {
  if (!dir) return "";
  if (dir->empty() || dir->back() == '/') return *dir;
  return *dir + "/";
}

}  // namespace gag
