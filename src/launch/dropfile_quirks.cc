/*
 * Looks up how a board departs from the usual DOOR32.SYS by matching the start of its name against
 * a table, from the top down.
 */
#include "launch/dropfile_quirks.h"

#include <cctype>

namespace gag {
namespace {

// First match wins, so a narrower prefix comes before a wider one.
constexpr DropFileQuirk kDoor32Quirks[] = {
    {"WWIV v", TimeUnit::kMinutes, false,
     "WWIV 5.00 (version string \"v5.00\") wrote the whole minutes left, as DOOR32.SYS means"},
    {"WWIV ", TimeUnit::kSeconds, true,
     "WWIV's sources from 2016 on (version strings such as \"5.4.0\" and \"5.9.0\", no \"v\") "
     "write 60 times the minutes left: seconds, the same number as its DOOR.SYS line 18; and "
     "on Linux comm type 0 always, with the caller's socket on line 2 in its socket exec mode "
     "(standard input /dev/null) as in its STDIO mode (standard input its own pty)"},
};

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // toupper is undefined for negative values, which a char above 0x7F can be, hence the casts.
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

const DropFileQuirk* door32Quirk(std::string_view boardName) {
  // "WWIV v5.00" fits both prefixes and stops at the first row, in minutes; "WWIV 5.4.0" fails
  // there at the 'v' and takes the second, in seconds.
  for (const DropFileQuirk& quirk : kDoor32Quirks) {
    if (startsWithNoCase(boardName, quirk.boardPrefix)) return &quirk;
  }
  return nullptr;
}

}  // namespace gag
