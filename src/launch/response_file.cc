#include "launch/response_file.h"

#include <algorithm>
#include <string_view>

#include "launch/sysop_message.h"

namespace gag {
namespace {

constexpr int kMaxDepth = 8;

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool isResponseFile(std::string_view arg) { return arg.size() > 1 && arg[0] == '@'; }

// Appends the arguments `file` holds; false with `error` set when it cannot be used.
bool expandFile(const std::string& file, int depth, const ReadResponseFile& read,
                std::vector<std::string>& args, std::string& error) {
  const std::string named = "@" + file;
  if (depth > kMaxDepth) {
    error = sysopMessage(named + ": response files nest more than 8 deep");
    return false;
  }
  std::string why;
  const std::optional<std::string> text = read(file, why);
  if (!text) {
    error = sysopMessage(named + ": cannot be read: " + why);
    return false;
  }
  if (text->size() > kMaxResponseFileBytes) {
    error = sysopMessage(named + ": is too large (over 64 KiB)");
    return false;
  }
  if (text->find('\0') != std::string::npos) {
    error = sysopMessage(named + ": holds binary data (NUL bytes), not options");
    return false;
  }
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = trimmed(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty() || line[0] == '#') continue;
    if (isResponseFile(line)) {
      if (!expandFile(std::string(line.substr(1)), depth + 1, read, args, error)) return false;
      continue;
    }
    // "--log /srv/wwiv/logs/gs.log": the option, then its value, which may hold blanks.
    const std::size_t blank = line.find_first_of(" \t");
    if (line[0] == '-' && blank != std::string_view::npos && line.substr(0, blank).find('=') ==
                                                               std::string_view::npos) {
      args.emplace_back(line.substr(0, blank));
      args.emplace_back(trimmed(line.substr(blank)));
    } else {
      args.emplace_back(line);
    }
  }
  return true;
}

}  // namespace

ExpandedArgs expandResponseFiles(int argc, const char* const* argv, const ReadResponseFile& read) {
  ExpandedArgs result;
  result.args.emplace_back(argc > 0 && argv[0] ? argv[0] : "gagspinner");
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") optionsEnded = true;
    if (optionsEnded || !isResponseFile(arg)) {
      result.args.emplace_back(arg);
      continue;
    }
    if (!expandFile(std::string(arg.substr(1)), 1, read, result.args, result.error)) {
      result.args.resize(1);
      return result;
    }
  }
  return result;
}

}  // namespace gag
