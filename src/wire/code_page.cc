#include "wire/code_page.h"

#include <algorithm>
#include <cctype>

#include "wire/ascii_run.h"
#include "wire/code_page_tables.h"
#include "wire/unicode_text.h"

namespace gag {
namespace {

const CodePageTable& table(CodePage page) { return kCodePageTables[static_cast<std::size_t>(page)]; }

// Every spelling of a page, '|' between them; the first is its name.
std::string_view spellings(std::size_t index) {
  return &kCodePageNames[kCodePageTables[index].namesAt];
}

std::string_view nameOf(std::size_t index) {
  const std::string_view names = spellings(index);
  return names.substr(0, names.find('|'));
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<CodePage> parseCodePage(std::string_view name) {
  const std::string wanted = lowered(name);
  if (wanted.empty()) return std::nullopt;
  for (std::size_t i = 0; i < kCodePageCount; ++i) {
    std::string_view names = spellings(i);
    while (!names.empty()) {
      const std::size_t bar = names.find('|');
      if (names.substr(0, bar) == wanted) return static_cast<CodePage>(i);
      names = bar == names.npos ? std::string_view() : names.substr(bar + 1);
    }
  }
  return std::nullopt;
}

std::string_view codePageName(CodePage page) { return nameOf(static_cast<std::size_t>(page)); }

unsigned windowsCodePage(CodePage page) { return table(page).windows; }

std::size_t codePageCount() { return kCodePageCount; }

std::string codePageNames() {
  std::string out;
  for (std::size_t i = 0; i < kCodePageCount; ++i) {
    if (i > 0) out += ", ";
    out += nameOf(i);
  }
  return out;
}

char32_t codePageToUnicode(CodePage page, unsigned char byte) { return table(page).toUnicode[byte]; }

std::optional<unsigned char> unicodeToCodePage(CodePage page, char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
  const CodePageTable& t = table(page);
  const CodePageByte* end = t.fromUnicode + t.upperCount;
  const CodePageByte* found = std::lower_bound(
      t.fromUnicode, end, codePoint,
      [](const CodePageByte& entry, char32_t wanted) { return entry.codePoint < wanted; });
  if (found == end || found->codePoint != codePoint) return std::nullopt;
  return found->byte;
}

void appendCodePageAsUtf8(CodePage page, std::string_view bytes, std::string& out) {
  const CodePageTable& t = table(page);
  // Runs of ASCII are copied whole; only the upper half is looked up.
  std::size_t start = 0;
  for (std::size_t i = asciiRun(bytes); i < bytes.size(); i += asciiRun(bytes.substr(i))) {
    out.append(bytes.substr(start, i - start));
    appendUtf8(t.toUnicode[static_cast<unsigned char>(bytes[i])], out);
    start = ++i;
  }
  out.append(bytes.substr(start));
}

}  // namespace gag
