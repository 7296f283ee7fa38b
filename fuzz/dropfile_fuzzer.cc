// Drop files are written by whatever board launched the door, so parseDropFile
// must take any bytes under any of the names boards give them: every input gives
// either a drop file within the stated ranges or one line of error, and a text
// format reads CR LF line ends as it reads LF. The first byte picks the file's
// name from the format table, so every format's parser is reached, the node part
// of a DORINFO name (one character, Maximus' decimal, Synchronet's hexadecimal),
// and whether an EXITINFO.BBS was written beside it.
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

// Node parts as boards write them after DORINFO, and some no board writes.
constexpr std::string_view kNodeParts[] = {"1", "9", "0", "A", "z", "10", "1F", "12", "FFFF", "XYZ"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto formats = gag::dropFormats();
  const gag::DropFormatRow& named = formats[data[0] % formats.size()];
  std::string fileName(named.fileName);
  if (const std::size_t star = fileName.find('*'); star != std::string::npos) {
    fileName.replace(star, 1, kNodeParts[data[0] / formats.size() % std::size(kNodeParts)]);
  }
  gag::DropContext context;
  context.exitinfoWrittenWith = (data[0] & 0x80) != 0;
  const std::string path = "fuzz/" + fileName;
  const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
  const gag::DropFileResult result = gag::parseDropFile(content, path, context);
  checkResult(result, path);
  if (named.layout == gag::DropLayout::kBinary) return 0;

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
