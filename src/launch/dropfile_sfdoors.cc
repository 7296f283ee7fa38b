// SFDOORS.DAT (Spitfire's layout, which Synchronet writes too): 32 lines, the
// COM port on line 6 (0 on the board's own console) and the node on line 24.
#include <string>

#include "launch/dropfile_formats.h"
#include "wire/whole_number.h"

namespace gag {
namespace {

constexpr std::size_t kLines = 10;  // through the ANSI flag

}  // namespace

DropFileResult parseSfdoors(const DropInput& in) {
  if (in.lines.size() < kLines) return cutShort(in, "SFDOORS.DAT", kLines);
  DropFile drop;
  drop.format = DropFormat::kSfdoors;
  drop.commType = in.line(6) == "0" ? 0 : 1;
  drop.caller = in.line(2);
  drop.ansi = flag(in.line(10), {"TRUE"}, {"FALSE"});
  nodeFromLine(in, 24, drop);
  return minutesOrRefusal(in, 7, std::move(drop));
}

}  // namespace gag
