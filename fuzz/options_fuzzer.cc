// The command line comes from the board's door set-up, typed by a sysop and
// sometimes filled in by the board: parseOptions must take any argument list.
// The input is split at NUL bytes into argv, program name first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "launch/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  if (!input.empty()) {
    std::size_t start = 0;
    while (true) {
      const std::size_t end = input.find('\0', start);
      words.emplace_back(input.substr(start, end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);  // as the kernel hands it over
  const int argc = static_cast<int>(words.size());

  const gag::OptionsResult result = gag::parseOptions(argc, argv.data());
  if (!result.error.empty()) {
    FUZZ_CHECK(result.error.starts_with("gagspinner: "));
    return 0;
  }
  const gag::HostOptions& options = result.options;
  FUZZ_CHECK(!options.doorArgs.empty());
  FUZZ_CHECK(options.doorArgs[0] == (argc > 0 ? words[0] : std::string("gagspinner")));
  // The door's arguments are argv's in their order, with the options taken out; without a
  // "--" none of the three numbers can look like an option, while what follows them is the
  // door's whatever it looks like (a board may append the caller's own text there). (Whether
  // there is a "--" is asked of all of argv: the door's arguments may all be matched before it,
  // "-- --dir" leaving "--dir" as the last.)
  std::size_t next = 1;
  for (std::size_t w = 1; w < words.size() && next < options.doorArgs.size(); ++w) {
    if (words[w] == options.doorArgs[next]) ++next;
  }
  FUZZ_CHECK(next == options.doorArgs.size());
  const bool endOfOptions = std::find(words.begin() + std::min<std::ptrdiff_t>(1, argc),
                                      words.end(), "--") != words.end();
  for (std::size_t i = 1; i < options.doorArgs.size() && i <= 3 && !endOfOptions; ++i) {
    const std::string& arg = options.doorArgs[i];
    FUZZ_CHECK(arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9'));
  }
  FUZZ_CHECK(!options.idleLimitSeconds || *options.idleLimitSeconds >= 0);
  FUZZ_CHECK(!options.timeLimitMinutes || *options.timeLimitMinutes >= 0);
  const std::string prefix = gag::directoryPrefix(options.directory);
  if (options.directory) {
    FUZZ_CHECK(prefix.starts_with(*options.directory) && prefix.ends_with("/"));
  } else {
    FUZZ_CHECK(prefix.empty());
  }
  FUZZ_CHECK(gag::usageText(options.doorArgs[0]).ends_with("\n"));
  return 0;
}
