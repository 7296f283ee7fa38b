// The code pages the door reads and writes, as tools/unicode-tables writes them at build time
// from the build machine's iconv. Only code_page.cc reads these; everything else asks it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gag {

/// One byte of a code page for one code point: the way from Unicode back to the page.
struct CodePageByte {
  char32_t codePoint;
  unsigned char byte;
};

/// A code page: its names, its 256 characters and, sorted by code point, the bytes of its
/// upper half.
struct CodePageTable {
  const char* name;     ///< The name the door prints: "cp437", "koi8-r", "windows-1251".
  const char* names;    ///< Every spelling accepted, '|' between them, the name first.
  unsigned windows;     ///< The page's number on Windows (437, 866, 20866 for KOI8-R, ...).
  char32_t toUnicode[256];  ///< U+FFFD for a byte the page leaves undefined.
  std::size_t upperCount;   ///< Entries of fromUnicode in use.
  CodePageByte fromUnicode[128];
};

/// Every code page; the first is CP437, the door's own.
extern const CodePageTable kCodePageTables[];
extern const std::size_t kCodePageCount;

}  // namespace gag
