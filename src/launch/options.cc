#include "launch/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace gag {
namespace {

enum class Opt {
  kDropFile,
  kDir,
  kCharset,
  kTelnet,
  kIdleLimit,
  kTimeLimit,
  kLocal,
  kRecord,
  kHelp,
  kVersion
};

struct OptionRule {
  std::string_view name;
  Opt id;
  std::string_view needs;  // What the value must be; empty for a flag.
};

constexpr OptionRule kOptions[] = {
    {"-D", Opt::kDropFile, "a path"},
    {"--dropfile", Opt::kDropFile, "a path"},
    {"--dir", Opt::kDir, "a directory"},
    {"--charset", Opt::kCharset, "cp437 or utf8"},
    {"--telnet", Opt::kTelnet, ""},
    {"--idle-limit", Opt::kIdleLimit, "a whole number of seconds"},
    {"--time-limit", Opt::kTimeLimit, "a whole number of minutes, 1 or more"},
    {"--local", Opt::kLocal, ""},
    {"--record", Opt::kRecord, "a file name"},
    {"-h", Opt::kHelp, ""},
    {"--help", Opt::kHelp, ""},
    {"--version", Opt::kVersion, ""},
};

// A lone "-" and negative numbers belong to the door, as does anything without a dash.
bool isDoorArgument(std::string_view arg) {
  return arg.size() < 2 || arg[0] != '-' || std::isdigit(static_cast<unsigned char>(arg[1]));
}

std::optional<int> parseWholeNumber(std::string_view text, int minimum) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < minimum) return std::nullopt;
  return value;
}

std::optional<Charset> parseCharset(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "cp437") return Charset::kCp437;
  if (lower == "utf8" || lower == "utf-8") return Charset::kUtf8;
  return std::nullopt;
}

// Stores `value` for `rule`; false when the value is not acceptable.
bool applyValue(const OptionRule& rule, std::string_view value, HostOptions& options) {
  switch (rule.id) {
    case Opt::kDropFile:
      options.dropFile = value;
      return true;
    case Opt::kDir:
      options.directory = std::string(value);
      return true;
    case Opt::kRecord:
      options.recordPath = value;
      return true;
    case Opt::kCharset: {
      auto charset = parseCharset(value);
      if (charset) options.charset = *charset;
      return charset.has_value();
    }
    case Opt::kIdleLimit:
      options.idleLimitSeconds = parseWholeNumber(value, 0);
      return options.idleLimitSeconds.has_value();
    case Opt::kTimeLimit:
      options.timeLimitMinutes = parseWholeNumber(value, 1);
      return options.timeLimitMinutes.has_value();
    default:
      return false;
  }
}

void applyFlag(Opt id, HostOptions& options) {
  switch (id) {
    case Opt::kTelnet:
      options.telnet = true;
      break;
    case Opt::kLocal:
      options.local = true;
      break;
    case Opt::kHelp:
      options.help = true;
      break;
    case Opt::kVersion:
      options.version = true;
      break;
    default:
      break;
  }
}

std::string failure(std::string_view message) { return "gagspinner: " + std::string(message); }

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
    if (isDoorArgument(arg)) break;

    std::string_view name = arg;
    std::optional<std::string_view> attached;
    if (arg.starts_with("--")) {
      if (auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        attached = arg.substr(eq + 1);
      }
    }
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : kOptions) {
      if (candidate.name == name) rule = &candidate;
    }
    if (!rule) {
      result.error = failure("unknown option '" + std::string(arg) + "' (see --help)");
      return result;
    }
    const std::string written(name);
    if (rule->needs.empty()) {
      if (attached) {
        result.error = failure(written + " takes no value");
        return result;
      }
      applyFlag(rule->id, options);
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
    if (!applyValue(*rule, value, options)) {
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
                     "Options:\n";
  text +=
      "  -D, --dropfile PATH    DOOR32.SYS or DOOR.SYS file, or a directory holding one\n"
      "  --dir DIR              directory that holds zrb-joke.txt (default: here)\n"
      "  --charset cp437|utf8   character set of the caller's terminal\n"
      "  --telnet               the connection is the caller's own telnet session\n"
      "  --idle-limit SECONDS   end the run after SECONDS without a key (0: never)\n"
      "  --time-limit MINUTES   end the run after MINUTES (default: the drop file's)\n"
      "  --local                run in this terminal even with a drop file\n"
      "  --record FILE          also record what the caller is sent (asciicast v2)\n"
      "  -h, --help             show this text and exit\n"
      "  --version              show the version and exit\n";
  return text;
}

std::string directoryPrefix(const std::optional<std::string>& dir) {
  if (!dir) return "";
  if (dir->empty() || dir->back() == '/') return *dir;
  return *dir + "/";
}

}  // namespace gag
