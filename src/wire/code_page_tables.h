// The code pages the door reads and writes, as tools/unicode-tables writes them at build time
// from the build machine's iconv. Only code_page.cc reads these; everything else asks it.
//
// Nothing here holds a pointer: a table of pointers in a position-independent program is patched
// by the loader at every start, which touches and copies each of its pages in every process.
// Names are offsets into one array instead, and every table stays in read-only data, shared
// between all running doors and read from disk only when a run looks at it.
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
  /// Where in kCodePageNames this page's spellings start: every spelling accepted, '|' between
  /// them, NUL after the last; the first is the name the door prints ("cp437", "koi8-r").
  std::uint16_t namesAt;
  unsigned windows;     ///< The page's number on Windows (437, 866, 20866 for KOI8-R, ...).
  char32_t toUnicode[256];  ///< U+FFFD for a byte the page leaves undefined.
  std::size_t upperCount;   ///< Entries of fromUnicode in use.
  CodePageByte fromUnicode[128];
};

/// Every code page; the first is CP437, the door's own.
extern const CodePageTable kCodePageTables[];
extern const char kCodePageNames[];
extern const std::size_t kCodePageCount;

}  // namespace gag
