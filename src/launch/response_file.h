// "@FILE" on the door's command line, as compilers take response files: a
// board whose command field is short (WWIV's holds 78 characters) keeps the
// options in a file and names it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gag {

/// Reads the file at `path`: its text, or nullopt with `error` saying why (no prefix).
using ReadResponseFile =
    std::function<std::optional<std::string>(const std::string& path, std::string& error)>;

/// The command line with its response files read in, or a one-line message.
struct ExpandedArgs {
  std::vector<std::string> args;  ///< [0] is the program name.
  std::string error;              ///< "gagspinner: ..." when a file could not be used.
};

/// The biggest response file accepted, in bytes.
inline constexpr std::size_t kMaxResponseFileBytes = 64 * 1024;

/// `argv` with every "@FILE" before "--" replaced by FILE's lines: each line one option with
/// its value after the first blank or '=' (the value is the rest of the line, blanks and
/// all), or one argument when it is no option; blank lines and lines starting with '#' are
/// skipped, and a file may name another, up to 8 deep.
ExpandedArgs expandResponseFiles(int argc, const char* const* argv, const ReadResponseFile& read);

}  // namespace gag
