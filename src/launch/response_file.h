// "@FILE" on the door's command line, as compilers take response files: a
// board whose command field is short (WWIV's holds 78 characters) keeps the
// options in a file and names it where an option may stand.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gag {

/// Reads the file at `path`: its text, or nullopt with `error` saying why (no prefix).
using ReadResponseFile =
    std::function<std::optional<std::string>(const std::string& path, std::string& error)>;

/// The biggest response file accepted, in bytes.
inline constexpr std::size_t kMaxResponseFileBytes = 64 * 1024;

/// The most response files one command line may read, those they name included.
inline constexpr int kMaxResponseFiles = 16;

/// The arguments response file `file` holds: each line one option with its value after the
/// first blank (the value is the rest of the line, blanks and all), or one argument when it
/// is no option; blank lines and lines starting with '#' are skipped. nullopt, with `error`
/// a whole "gagspinner: @FILE: ..." line, when it cannot be used (a line "--" among them).
std::optional<std::vector<std::string>> responseFileArgs(const std::string& file,
                                                         const ReadResponseFile& read,
                                                         std::string& error);

}  // namespace gag
