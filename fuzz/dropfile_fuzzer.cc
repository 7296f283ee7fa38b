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
         a.minutesLeft == b.minutesLeft && a.ansi == b.ansi && a.node == b.node &&
         a.alias == b.alias && a.realName == b.realName;
}

// A field shown to the caller or logged must be one trimmed line of text.
bool isCleanField(std::string_view field) {
  if (field.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos) return false;
  if (field.empty()) return true;
  constexpr std::string_view kBlank = " \t\r";
  return kBlank.find(field.front()) == std::string_view::npos &&
         kBlank.find(field.back()) == std::string_view::npos;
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
  FUZZ_CHECK(!drop.minutesLeft ||
             (*drop.minutesLeft >= 1 && *drop.minutesLeft <= gag::kMaxMinutesLeft));
  FUZZ_CHECK(isCleanField(drop.alias));
  FUZZ_CHECK(isCleanField(drop.realName));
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
