// The IBM PC character set (code page 437) that the door's own texts and ANSI art are
// written in, turned into UTF-8, the form every text inside the door takes.
#pragma once

#include <string>
#include <string_view>

namespace gag {

/// The UTF-8 form of CP437 `byte`: below 0x80 the byte itself, above it two or three bytes.
std::string_view cp437ToUtf8(unsigned char byte);

/// Appends `bytes`, read as CP437, to `out` as UTF-8; control bytes and escape sequences unchanged.
void appendCp437AsUtf8(std::string& out, std::string_view bytes);

}  // namespace gag
