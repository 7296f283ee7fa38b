// The command line of gagspinner-jokes: a command (check, import or stats), its
// options and its files.
#pragma once

#include <string>
#include <vector>

#include "jokefile/shown_text.h"

namespace gag::jokes {

/// What the input of `import` holds: fortune cookies between "%" lines, or blank-line paragraphs.
enum class ImportSource { kFortune, kParagraphs };

/// Everything the command line asked for.
struct ToolOptions {
  enum class Command { kCheck, kImport, kStats, kHelp, kVersion };
  Command command = Command::kHelp;
  JokeCharset charset = JokeCharset::kAuto;    ///< --joke-charset: how the input files are read.
  ImportSource from = ImportSource::kFortune;  ///< import --from.
  int width = 76;                              ///< import --width: a line and its end fit in it.
  int maxRows = 0;                             ///< import --max-rows; 0: no limit.
  bool utf8Output = false;                     ///< import --utf-8.
  std::vector<std::string> files;              ///< "-" is standard input; stats: --log FILE too.
};

/// The parsed command line, or a message starting "gagspinner-jokes: ".
struct ToolOptionsResult {
  ToolOptions options;
  std::string error;  ///< Empty on success.
};

/// Reads `argv`; options may stand anywhere after the command, "--" ends them. Never throws.
ToolOptionsResult parseToolOptions(int argc, const char* const* argv);

/// The --help text, ending in a newline.
std::string toolUsage();

/// The narrowest and widest --width the importer takes.
inline constexpr int kMinWidth = 3;
inline constexpr int kMaxWidth = 76;
/// The largest --max-rows.
inline constexpr int kMostRows = 100000;

}  // namespace gag::jokes
