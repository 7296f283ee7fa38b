// CHAIN.TXT (WWIV 4's layout; Synchronet, Maximus and Talisman write it too):
// 30 lines, WWIV 5 adds six. It has no node line, and gives the time left in
// seconds, which WWIV writes as "   15180.00".
#include <string>
#include <utility>

#include "launch/dropfile_formats.h"
#include "wire/whole_number.h"

namespace gag {
namespace {

constexpr std::size_t kLines = 16;  // through the seconds left

}  // namespace

DropFileResult parseChainTxt(const DropInput& in) {
  if (in.lines.size() < kLines) return cutShort(in, "CHAIN.TXT", kLines);
  DropFile drop;
  drop.format = DropFormat::kChainTxt;
  // Line 15: 1 for a caller, 0 on the board's own console.
  drop.commType = in.line(15) == "0" ? 0 : 1;
  drop.caller = !in.line(2).empty() ? in.line(2) : in.line(3);
  drop.ansi = flag(in.line(14), {"1"}, {"0"});
  drop.nodeFrom = "CHAIN.TXT has no node line";
  if (const std::optional<int> rows = parseWholeNumber(in.line(10), 1)) drop.pageLength = rows;
  drop.minutesLeft = timeLeft(in.line(16), 60, true);
  if (!drop.minutesLeft) {
    return dropFileFailure(
        in.path, "line 16 (seconds left) must be a number, 0 or more, not " + quoted(in.line(16)));
  }
  return dropFileParsed(std::move(drop));
}

}  // namespace gag
