// The --seen memory file is written by every node and read before every draw,
// so parseSeenFile must take any bytes: an input is either damage with no
// entry, or entries within every limit that formatSeenFile writes back and
// the parser reads again as they were.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "host/seen_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const gag::SeenParse parse = gag::parseSeenFile(text);
  if (!parse.damage.empty()) {
    FUZZ_CHECK(parse.entries.empty());
    FUZZ_CHECK(parse.damage.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(text.size() <= gag::kMaxSeenFileBytes);
  FUZZ_CHECK(parse.entries.size() <= gag::kMaxSeenCallers);
  std::set<std::pair<std::string, uint64_t>> keys;
  for (const gag::SeenEntry& e : parse.entries) {
    FUZZ_CHECK(!e.caller.empty() && e.caller.size() <= gag::kMaxSeenCallerBytes);
    FUZZ_CHECK(gag::seenCallerKey(e.caller) == e.caller);
    FUZZ_CHECK(keys.emplace(e.caller, e.file.pathHash).second);
    FUZZ_CHECK(e.file.count >= 1 && e.file.count <= 32767);
    FUZZ_CHECK(e.file.size >= 0 && e.lastRun >= 0);
    FUZZ_CHECK(!e.jokes.empty() && e.jokes.size() <= gag::kMaxSeenJokes);
    std::set<int> jokes;
    for (int joke : e.jokes) {
      FUZZ_CHECK(joke >= 1 && joke <= e.file.count);
      FUZZ_CHECK(jokes.insert(joke).second);
    }
  }
  const std::string written = gag::formatSeenFile(parse.entries);
  const gag::SeenParse again = gag::parseSeenFile(written);
  FUZZ_CHECK(again.damage.empty());
  FUZZ_CHECK(again.entries == parse.entries);
  // What the door writes is at most what it read, give or take the numbers' spelling.
  FUZZ_CHECK(gag::formatSeenFile(again.entries) == written);
  return 0;
}
