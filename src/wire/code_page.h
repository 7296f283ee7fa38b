// The 8-bit code pages of BBS terminals and old joke files: CP437, the other DOS pages, the
// Windows and ISO pages, KOI8. Each is ASCII in its lower half; its upper half is a table made
// at build time from iconv (code_page_tables.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gag {

/// One code page, by its place in the table; kCp437 is the door's own.
enum class CodePage : std::uint8_t { kCp437 = 0 };

/// The code page an iconv-style name means ("cp866", "KOI8-R", "windows-1251", "latin1"), any
/// case; nullopt for a name it knows nothing of.
std::optional<CodePage> parseCodePage(std::string_view name);

/// The name the door prints for `page`: "cp437", "koi8-r", "iso-8859-2".
std::string_view codePageName(CodePage page);

/// The number Windows gives `page` (437, 866, 1251, 20866 for KOI8-R), for its console.
unsigned windowsCodePage(CodePage page);

/// How many code pages there are; CodePage values run from 0 to one less.
std::size_t codePageCount();

/// Every code page's name, ", " between them, for help and error texts.
std::string codePageNames();

/// The character byte `byte` stands for in `page`; U+FFFD where the page leaves it undefined.
char32_t codePageToUnicode(CodePage page, unsigned char byte);

/// The byte `page` has for `codePoint`; nullopt when it has none. Below 0x80 the code point.
std::optional<unsigned char> unicodeToCodePage(CodePage page, char32_t codePoint);

/// Appends `bytes`, read as `page`, to `out` as UTF-8; ASCII and control bytes unchanged.
void appendCodePageAsUtf8(CodePage page, std::string_view bytes, std::string& out);

}  // namespace gag
