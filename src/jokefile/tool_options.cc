/*
 * Turns the command line into a ToolOptions or an error message, without opening any file it
 * names. parseToolOptions settles the command first, since that decides which options are
 * accepted, then walks the remaining arguments once, with takeValue picking up option values. The
 * first mistake ends the walk, and options read before it stay in the result, so callers must look
 * at error before using them.
 */
#include "jokefile/tool_options.h"

#include <optional>
#include <string_view>

#include "wire/whole_number.h"

namespace gag::jokes {
namespace {

// fail puts this in front of its messages, while takeValue adds it itself. That is why its errors
// are stored directly: passing them through fail would print the prefix twice.
constexpr std::string_view kPrefix = "gagspinner-jokes: ";

std::string usageHint() { return " (try 'gagspinner-jokes --help')"; }

// "--name=value" or "--name value": the value, with `next` moved past it when it was separate.
bool takeValue(std::string_view arg, std::string_view name, int argc, const char* const* argv,
               int& next, std::string& value, std::string& error) {
  // True means the option was recognised, even when its value is missing, so callers must test
  // error before using value.
  if (arg == name) {
    if (next + 1 >= argc) {
      error = std::string(kPrefix) + std::string(name) + " needs a value" + usageHint();
      return true;
    }
    // Moves the caller's loop index onto the value, and the loop's own step then goes past it. The
    // value is taken whatever it looks like, even when it starts with '-'.
    value = argv[++next];
    return true;
  }
  // The '=' must come right after the name, so "--widths=5" is not taken for --width. "--log="
  // counts as given, with an empty value.
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  return false;
}

}  // namespace

ToolOptionsResult parseToolOptions(int argc, const char* const* argv) {
  ToolOptionsResult result;
  ToolOptions& o = result.options;
  auto fail = [&](std::string message) {
    result.error = std::string(kPrefix) + message;
    return result;
  };
  // Must come before argv[1] is read.
  if (argc < 2) return fail("no command given: check, import or stats" + usageHint());
  const std::string_view command = argv[1];
  // Help and version return at once; the arguments after them are not looked at and no file is
  // required.
  if (command == "-h" || command == "--help" || command == "help") {
    o.command = ToolOptions::Command::kHelp;
    return result;
  }
  if (command == "--version") {
    o.command = ToolOptions::Command::kVersion;
    return result;
  }
  if (command == "check") {
    o.command = ToolOptions::Command::kCheck;
  } else if (command == "import") {
    o.command = ToolOptions::Command::kImport;
  } else if (command == "stats") {
    o.command = ToolOptions::Command::kStats;
  } else {
    return fail("unknown command '" + std::string(command) + "': check, import or stats" +
                usageHint());
  }
  // These two flags gate the options below. One that belongs to another command, such as --width
  // with check, falls through to the unknown option message.
  const bool importing = o.command == ToolOptions::Command::kImport;
  const bool stats = o.command == ToolOptions::Command::kStats;
  bool optionsEnded = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" is a file name here, not an option. After "--" everything is a file, so "-- -x"
    // names the file "-x".
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      o.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help after a command replaces that command and skips the check for files, but a mistake
    // earlier on the line is reported first.
    if (arg == "-h" || arg == "--help") {
      o.command = ToolOptions::Command::kHelp;
      return result;
    }
    std::string value;
    std::string error;
    if (stats && takeValue(arg, "--log", argc, argv, i, value, error)) {
      if (!error.empty()) return result.error = error, result;
      // Logs share the list with plain file arguments, so "stats a --log b" reads as a, then b.
      o.files.push_back(value);
    } else if (!stats && takeValue(arg, "--joke-charset", argc, argv, i, value, error)) {
      if (!error.empty()) return result.error = error, result;
      // An option given twice is checked both times, and the later value stands.
      const std::optional<JokeCharset> charset = parseJokeCharset(value);
      if (!charset) {
        return fail("--joke-charset takes auto, utf-8 or a code page (cp437, cp866, koi8-r, "
                    "windows-1251, iso-8859-2, ...), not '" + value + "'");
      }
      o.charset = *charset;
    } else if (importing && takeValue(arg, "--from", argc, argv, i, value, error)) {
      if (!error.empty()) return result.error = error, result;
      if (value == "fortune") {
        o.from = ImportSource::kFortune;
      } else if (value == "paragraphs") {
        o.from = ImportSource::kParagraphs;
      } else {
        return fail("--from takes fortune or paragraphs, not '" + value + "'");
      }
    } else if (importing && takeValue(arg, "--width", argc, argv, i, value, error)) {
      if (!error.empty()) return result.error = error, result;
      // The same two constants bound the number and fill the message, so a changed limit shows up
      // in both.
      const std::optional<int> width = parseWholeNumber(value, kMinWidth, kMaxWidth);
      if (!width) {
        return fail("--width takes a number from " + std::to_string(kMinWidth) + " to " +
                    std::to_string(kMaxWidth) + ", not '" + value + "'");
      }
      o.width = *width;
    } else if (importing && takeValue(arg, "--max-rows", argc, argv, i, value, error)) {
      if (!error.empty()) return result.error = error, result;
      // Starts at 1 because 0 already means no limit in maxRows, a state reached only by leaving
      // the option out.
      const std::optional<int> rows = parseWholeNumber(value, 1, kMostRows);
      if (!rows) {
        return fail("--max-rows takes a number of rows from 1 to " + std::to_string(kMostRows) +
                    ", not '" + value + "'");
      }
      o.maxRows = *rows;
    } else if (importing && (arg == "--utf-8" || arg == "--utf8")) {
      o.utf8Output = true;
    } else {
      return fail("unknown option '" + std::string(arg) + "' for " + std::string(command) +
                  usageHint());
    }
  }
  // Checked after the loop because files may stand before, between or after the options.
  if (o.files.empty()) {
    const char* needs = stats ? " needs the door's log: --log FILE"
                              : " needs a FILE (- for standard input)";
    return fail(std::string(command) + needs + usageHint());
  }
  return result;
}

std::string toolUsage() {
  // The width limits, the default and the option names are written out by hand here, so a change
  // to kMinWidth, kMaxWidth or the parser has to be repeated in this text. The 75 characters are
  // the 76 columns less one for the line end.
  return "usage: gagspinner-jokes check [--joke-charset SET] FILE...\n"
         "       gagspinner-jokes import [--from fortune|paragraphs] [--width N]\n"
         "                        [--max-rows N] [--utf-8] [--joke-charset SET] FILE...\n"
         "                        > zrb-joke.txt\n"
         "       gagspinner-jokes stats --log FILE...\n"
         "\n"
         "check   reports, one line each, what in a joke file will not show the way its\n"
         "        text suggests, then the number of jokes to give the door as JOKE_COUNT.\n"
         "        Exit status 0 when nothing was found, 1 when something was, 2 when a\n"
         "        file cannot be read.\n"
         "import  writes a joke file made from fortune cookie files (jokes between '%'\n"
         "        lines) or paragraphs (jokes between blank lines) to standard output.\n"
         "stats   reads the door's --log files and tells how often each joke was shown\n"
         "        and how the runs ended.\n"
         "\n"
         "  --joke-charset C  read the files as utf-8, a code page (cp437, cp866, koi8-r,\n"
         "                    windows-1251, iso-8859-2, ...), or decide from their first\n"
         "                    non-ASCII bytes, as the door does (auto, the default)\n"
         "  --from F          import: fortune (the default) or paragraphs\n"
         "  --width N         import: each line with its line end fits N columns (3-76,\n"
         "                    default 76: lines of at most 75 characters)\n"
         "  --max-rows N      import: leave out jokes of more than N rows (20 fits a\n"
         "                    24-row screen with the banner and the animation)\n"
         "  --utf-8           import: write UTF-8, every character as written, rather\n"
         "                    than CP437 (which says what it had to replace)\n"
         "  --log FILE        stats: a log the door wrote with --log (- for standard input)\n"
         "  -h, --help, --version\n"
         "FILE - is standard input. .dat files (strfile's indexes) are passed over. A\n"
         "directory stands for the fortune files in it, as fortune reads them (those with\n"
         "a .dat index beside them); anything else in it is passed over with a note.\n";
}

}  // namespace gag::jokes
