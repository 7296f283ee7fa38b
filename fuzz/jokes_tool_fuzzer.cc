// gagspinner-jokes reads whatever file a sysop points it at. For any bytes:
// check's findings do not depend on how the file is split into reads, and
// what import makes of the bytes, check passes (jokes too tall for a screen
// aside) with as many jokes as import says it wrote.
// The first byte picks the charset, the import source and width, and the split.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "jokefile/file_check.h"
#include "jokefile/importer.h"

namespace {

using gag::jokes::FileChecker;
using gag::jokes::Finding;
using gag::jokes::JokeCharset;

struct Report {
  std::vector<std::string> lines;
  std::string summary;
  uint64_t jokes = 0;
  // Warnings not about a joke's height, a charset mix-up (CP437 bytes may also read as UTF-8 or
  // look like another code page's letters) or lines of just "%" inside jokes
  // (paragraphs may hold them, and check rightly asks whether a fortune file was imported as
  // paragraphs).
  uint64_t otherWarnings = 0;
};

Report check(std::string_view bytes, JokeCharset charset, ChunkSizes* split) {
  Report report;
  FileChecker checker(charset, [&](const Finding& f) {
    report.lines.push_back(std::to_string(f.line) + (f.warning ? " w " : " n ") + f.message);
    // CP437 input is written as it is, and CP437 text may hold bytes that also read as UTF-8:
    // check may ask about those, as the door cannot tell either.
    if (f.warning && f.message.find(" rows; with the banner") == std::string::npos &&
        f.message.find("if those bytes are meant as UTF-8") == std::string::npos &&
        f.message.find(" read as letters in ") == std::string::npos &&
        f.message.find("this looks like a fortune file") == std::string::npos) {
      ++report.otherWarnings;
    }
  });
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t n = split != nullptr ? split->next() + 1 : bytes.size();
    checker.feed(bytes.substr(at, n));
    at += n;
  }
  checker.finish();
  report.summary = checker.summary();
  report.jokes = checker.jokes();
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t knobs = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const JokeCharset charsets[] = {JokeCharset::kAuto, JokeCharset::kCp437, JokeCharset::kUtf8};
  const JokeCharset charset = charsets[knobs % 3];

  const Report whole = check(bytes, charset, nullptr);
  ChunkSizes split(knobs * 2654435761u + 1, 7);
  const Report pieces = check(bytes, charset, &split);
  FUZZ_CHECK(whole.lines == pieces.lines);
  FUZZ_CHECK(whole.summary == pieces.summary);

  gag::jokes::ImportSettings settings;
  settings.charset = charset;
  settings.from =
      (knobs & 8) != 0 ? gag::jokes::ImportSource::kParagraphs : gag::jokes::ImportSource::kFortune;
  settings.width = (knobs & 16) != 0 ? 76 : 3 + knobs % 40;
  settings.utf8Output = (knobs & 32) != 0;
  std::string out;
  gag::jokes::JokeImporter importer(settings, [&](std::string_view b) { out += b; });
  importer.writeHeading({"fuzz"});
  importer.startFile();
  importer.feed(bytes);
  importer.endFile();
  const Report imported = check(out, JokeCharset::kAuto, nullptr);
  // With no joke at all there is no separator, and check says so.
  FUZZ_CHECK(imported.otherWarnings == (importer.jokes() == 0 ? 1u : 0u));
  FUZZ_CHECK(imported.jokes == importer.jokes());
  return 0;
}
