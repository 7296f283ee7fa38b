#include "launch/options.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "launch/sysop_message.h"
#include "wire/whole_number.h"

namespace gag {
namespace {

// Options may stand anywhere, as GNU tools take them: a dash and a letter (or a
// second dash) make an option wherever it stands, while a lone "-" and a negative
// number are the door's, as is anything without a dash.
bool isOption(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
}

std::optional<Charset> parseCharset(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "cp437") return Charset::kCp437;
  if (lower == "utf8" || lower == "utf-8") return Charset::kUtf8;
  return std::nullopt;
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
     "drop file (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF, ...) or its directory",
     [](std::string_view v, HostOptions& o) {
       o.dropFile = v;
       return true;
     }},
    {"", "--dir", "DIR", "a directory", "directory that holds zrb-joke.txt (default: here)",
     [](std::string_view v, HostOptions& o) {
       o.directory = std::string(v);
       return true;
     }},
    {"", "--charset", "cp437|utf8", "cp437 or utf8", "character set of the caller's terminal",
     [](std::string_view v, HostOptions& o) {
       const auto charset = parseCharset(v);
       if (charset) o.charset = *charset;
       return charset.has_value();
     }},
    {"", "--joke-charset", "SET", "auto, cp437 or utf-8",
     "zrb-joke.txt is in auto (default), cp437 or utf-8",
     [](std::string_view v, HostOptions& o) {
       const auto charset = parseJokeCharset(v);
       if (charset) o.jokeCharset = *charset;
       return charset.has_value();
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
     "connect to a board that waits for its door (or unix:PATH)",
     [](std::string_view v, HostOptions& o) {
       o.connect = parseConnectTarget(v);
       return o.connect.has_value();
     }},
    {"", "--explain", "", "", "say what this run would do and why, then stop",
     [](std::string_view, HostOptions& o) { return o.explain = true; }},
    {"-h", "--help", "", "", "show this text and exit",
     [](std::string_view, HostOptions& o) { return o.help = true; }},
    {"", "--version", "", "", "show the version and exit",
     [](std::string_view, HostOptions& o) { return o.version = true; }},
};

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

OptionsResult parseOptions(int argc, const char* const* argv) {
  OptionsResult result;
  HostOptions& options = result.options;
  options.doorArgs.emplace_back(argc > 0 && argv[0] ? argv[0] : "gagspinner");

  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (!isOption(arg)) {
      options.doorArgs.emplace_back(arg);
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
    } else if (i + 1 < argc) {
      value = argv[++i];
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
  }
  for (; i < argc; ++i) options.doorArgs.emplace_back(argv[i]);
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
                     "Options may come before, between or after the numbers; a negative number\n"
                     "is a number, not an option, and -- ends the options. @FILE reads more\n"
                     "options from FILE, one a line (# starts a comment).\n"
                     "\n"
                     "Options:\n";
  for (const OptionRule& rule : kOptions) {
    // Appended piece by piece: gcc 12 at -O2 and above takes `" " + std::string(...)` for an
    // overlapping copy of 2^63 bytes and warns (-Wrestrict, GCC bug 105329), which would greet
    // everyone who builds a release.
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
