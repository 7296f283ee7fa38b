// Drop files are written by whatever board launched the door, so parseDropFile
// must take any bytes: every input gives either a drop file within the stated
// ranges or one line of error, and CR LF line ends read the same as LF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "launch/dropfile.h"

namespace {

bool sameDrop(const gag::DropFile& a, const gag::DropFile& b) {
  return a.format == b.format && a.commType == b.commType && a.handle == b.handle &&
         a.minutesLeft == b.minutesLeft;
}

void checkResult(const gag::DropFileResult& result) {
  FUZZ_CHECK(result.drop.has_value() == result.error.empty());
  if (!result.drop) {
    FUZZ_CHECK(result.error.starts_with("gagspinner: drop file fuzz: "));
    FUZZ_CHECK(result.error.find('\n') == std::string::npos);
    return;
  }
  const gag::DropFile& drop = *result.drop;
  FUZZ_CHECK(drop.commType >= 0 && drop.commType <= 2);
  FUZZ_CHECK(drop.commType != 0 || drop.handle == -1);
  FUZZ_CHECK(drop.minutesLeft.has_value());
  FUZZ_CHECK(*drop.minutesLeft >= 0 && *drop.minutesLeft <= gag::kMaxMinutesLeft);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const gag::DropFileResult result = gag::parseDropFile(content, "fuzz");
  checkResult(result);

  // The same file as a DOS editor would save it.
  std::string dos;
  for (char c : content) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  if (dos.size() > gag::kMaxDropFileBytes) return 0;
  const gag::DropFileResult again = gag::parseDropFile(dos, "fuzz");
  FUZZ_CHECK(again.error == result.error);
  FUZZ_CHECK(again.drop.has_value() == result.drop.has_value());
  if (result.drop) FUZZ_CHECK(sameDrop(*again.drop, *result.drop));
  return 0;
}
