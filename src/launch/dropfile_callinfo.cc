// CALLINFO.BBS (Wildcat!'s layout; Synchronet, WWIV and Maximus write it too):
// 31 to 36 lines, the node on line 35 where the board writes one.
#include <string>

#include "launch/dropfile_formats.h"
#include "wire/whole_number.h"

namespace gag {
namespace {

constexpr std::size_t kLines = 6;  // through the graphics word

}  // namespace

DropFileResult parseCallinfo(const DropInput& in) {
  if (in.lines.size() < kLines) return cutShort(in, "CALLINFO.BBS", kLines);
  DropFile drop;
  drop.format = DropFormat::kCallinfo;
  drop.commType = flag(in.line(28), {"LOCAL"}, {"REMOTE"}).value_or(false) ? 0 : 1;
  drop.caller = in.line(1);
  drop.ansi = flag(in.line(6), {"COLOR", "COLOUR"}, {"MONO"});
  if (const std::optional<int> rows = parseWholeNumber(in.line(23), 1)) drop.pageLength = rows;
  nodeFromLine(in, 35, drop, "WWIV writes 31 lines");
  return minutesOrRefusal(in, 5, std::move(drop));
}

}  // namespace gag
