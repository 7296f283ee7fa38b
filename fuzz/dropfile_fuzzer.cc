// Drop files are written by whatever board launched the door, so parseDropFile
// must take any bytes under any of the names boards give them: every input gives
// either a drop file within the stated ranges or one line of error, and a text
// format reads CR LF line ends as it reads LF. An input is the file's name on its
// first line (DOOR32.SYS, DORINFO1F.DEF, ...), then the file's bytes: the name picks
// the format as it does for the door, so a seed stays the format it was made for
// whatever rows the format table gains. A name no format has is a file told by
// its first line, or none. " +exitinfo" after the name says an EXITINFO.BBS was
// written beside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "launch/dropfile.h"
#include "launch/dropfile_formats.h"

namespace {

bool sameDrop(const gag::DropFile& a, const gag::DropFile& b) {
  return a.format == b.format && a.commType == b.commType && a.handle == b.handle &&
         a.minutesLeft == b.minutesLeft && a.node == b.node && a.nodeFrom == b.nodeFrom &&
         a.caller == b.caller &&
         a.ansi == b.ansi && a.pageLength == b.pageLength;
}

void checkResult(const gag::DropFileResult& result, const std::string& path) {
  FUZZ_CHECK(result.drop.has_value() == result.error.empty());
  if (!result.drop) {
    FUZZ_CHECK(result.error.starts_with("gagspinner: drop file " + path + ": "));
    FUZZ_CHECK(result.error.find('\n') == std::string::npos);
    return;
  }
  const gag::DropFile& drop = *result.drop;
  FUZZ_CHECK(drop.commType >= 0 && drop.commType <= 2);
  FUZZ_CHECK(drop.commType != 0 || drop.handle == -1);
  FUZZ_CHECK(drop.minutesLeft.has_value());
  FUZZ_CHECK(*drop.minutesLeft >= 0 && *drop.minutesLeft <= gag::kMaxMinutesLeft);
  FUZZ_CHECK(!drop.pageLength || *drop.pageLength >= 1);
  FUZZ_CHECK(drop.caller.find('\n') == std::string::npos);
  FUZZ_CHECK(!drop.node || *drop.node >= 0);
  FUZZ_CHECK(drop.node.has_value() || !drop.nodeFrom.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  std::string_view name = input.substr(0, newline);
  gag::DropContext context;
  if (name.ends_with(" +exitinfo")) {
    context.exitinfoWrittenWith = true;
    name.remove_suffix(10);
  }
  // A name is a file's as boards write it: printable, with no folder in it.
  if (name.empty()) return 0;
  for (const char c : name) {
    if (c <= ' ' || c > '~' || c == '/' || c == '\\') return 0;
  }
  const std::string path = "fuzz/" + std::string(name);
  const std::string_view content = input.substr(newline + 1);
  const gag::DropFileResult result = gag::parseDropFile(content, path, context);
  checkResult(result, path);
  const gag::DropFormatRow* named = gag::dropFormatNamed(name);
  if (named != nullptr && named->layout == gag::DropLayout::kBinary) return 0;

  // The same file as a DOS editor would save it.
  std::string dos;
  for (char c : content) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  if (dos.size() > gag::kMaxDropFileBytes) return 0;
  const gag::DropFileResult again = gag::parseDropFile(dos, path, context);
  FUZZ_CHECK(again.error == result.error);
  FUZZ_CHECK(again.drop.has_value() == result.drop.has_value());
  if (result.drop) FUZZ_CHECK(sameDrop(*again.drop, *result.drop));
  return 0;
}
