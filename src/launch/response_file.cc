#include "launch/response_file.h"

#include <algorithm>
#include <string_view>

#include "launch/sysop_message.h"

namespace gag {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

}  // namespace

std::optional<std::vector<std::string>> responseFileArgs(const std::string& file,
                                                         const ReadResponseFile& read,
                                                         std::string& error) {
  const std::string named = "@" + file;
  std::string why;
  const std::optional<std::string> text = read(file, why);
  if (!text) {
    error = sysopMessage(named + ": cannot be read: " + why);
    return std::nullopt;
  }
  if (text->size() > kMaxResponseFileBytes) {
    error = sysopMessage(named + ": is too large (over 64 KiB)");
    return std::nullopt;
  }
  if (text->find('\0') != std::string::npos) {
    error = sysopMessage(named + ": holds binary data (NUL bytes), not options");
    return std::nullopt;
  }
  std::vector<std::string> args;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = trimmed(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty() || line[0] == '#') continue;
    // Spliced in where the file stood, a "--" would end the command line's options too, and
    // those after the file would become the door's numbers.
    if (line == "--") {
      error = sysopMessage(named + ": '--' ends the options of the whole command line, not of " +
                           "the file; leave it out (the file's numbers need none)");
      return std::nullopt;
    }
    // "--log /srv/wwiv/logs/gs.log": the option, then its value, which may hold blanks.
    const std::size_t blank = line.find_first_of(" \t");
    if (line[0] == '-' && blank != std::string_view::npos &&
        line.substr(0, blank).find('=') == std::string_view::npos) {
      args.emplace_back(line.substr(0, blank));
      args.emplace_back(trimmed(line.substr(blank)));
    } else {
      args.emplace_back(line);
    }
  }
  return args;
}

}  // namespace gag
