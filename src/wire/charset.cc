#include "wire/charset.h"

#include <array>
#include <cstddef>

namespace gag {
namespace {

// The upper half of code page 437. Kept in the code rather than asked of iconv at run time so the
// door needs no gconv modules on the board; tests/charset_test.cc checks it against iconv.
constexpr std::string_view kUpperHalf[128] = {
    "\xc3\x87",     "\xc3\xbc",     "\xc3\xa9",     "\xc3\xa2",      // 80 Ç ü é â
    "\xc3\xa4",     "\xc3\xa0",     "\xc3\xa5",     "\xc3\xa7",      // 84 ä à å ç
    "\xc3\xaa",     "\xc3\xab",     "\xc3\xa8",     "\xc3\xaf",      // 88 ê ë è ï
    "\xc3\xae",     "\xc3\xac",     "\xc3\x84",     "\xc3\x85",      // 8C î ì Ä Å
    "\xc3\x89",     "\xc3\xa6",     "\xc3\x86",     "\xc3\xb4",      // 90 É æ Æ ô
    "\xc3\xb6",     "\xc3\xb2",     "\xc3\xbb",     "\xc3\xb9",      // 94 ö ò û ù
    "\xc3\xbf",     "\xc3\x96",     "\xc3\x9c",     "\xc2\xa2",      // 98 ÿ Ö Ü ¢
    "\xc2\xa3",     "\xc2\xa5",     "\xe2\x82\xa7", "\xc6\x92",      // 9C £ ¥ ₧ ƒ
    "\xc3\xa1",     "\xc3\xad",     "\xc3\xb3",     "\xc3\xba",      // A0 á í ó ú
    "\xc3\xb1",     "\xc3\x91",     "\xc2\xaa",     "\xc2\xba",      // A4 ñ Ñ ª º
    "\xc2\xbf",     "\xe2\x8c\x90", "\xc2\xac",     "\xc2\xbd",      // A8 ¿ ⌐ ¬ ½
    "\xc2\xbc",     "\xc2\xa1",     "\xc2\xab",     "\xc2\xbb",      // AC ¼ ¡ « »
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82",  // B0 ░ ▒ ▓ │
    "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",  // B4 ┤ ╡ ╢ ╖
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97",  // B8 ╕ ╣ ║ ╗
    "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",  // BC ╝ ╜ ╛ ┐
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c",  // C0 └ ┴ ┬ ├
    "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",  // C4 ─ ┼ ╞ ╟
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6",  // C8 ╚ ╔ ╩ ╦
    "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",  // CC ╠ ═ ╬ ╧
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99",  // D0 ╨ ╤ ╥ ╙
    "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",  // D4 ╘ ╒ ╓ ╫
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88",  // D8 ╪ ┘ ┌ █
    "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",  // DC ▄ ▌ ▐ ▀
    "\xce\xb1",     "\xc3\x9f",     "\xce\x93",     "\xcf\x80",      // E0 α ß Γ π
    "\xce\xa3",     "\xcf\x83",     "\xc2\xb5",     "\xcf\x84",      // E4 Σ σ µ τ
    "\xce\xa6",     "\xce\x98",     "\xce\xa9",     "\xce\xb4",      // E8 Φ Θ Ω δ
    "\xe2\x88\x9e", "\xcf\x86",     "\xce\xb5",     "\xe2\x88\xa9",  // EC ∞ φ ε ∩
    "\xe2\x89\xa1", "\xc2\xb1",     "\xe2\x89\xa5", "\xe2\x89\xa4",  // F0 ≡ ± ≥ ≤
    "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7",     "\xe2\x89\x88",  // F4 ⌠ ⌡ ÷ ≈
    "\xc2\xb0",     "\xe2\x88\x99", "\xc2\xb7",     "\xe2\x88\x9a",  // F8 ° ∙ · √
    "\xe2\x81\xbf", "\xc2\xb2",     "\xe2\x96\xa0", "\xc2\xa0",      // FC ⁿ ² ■ nbsp
};

// The lower half maps to itself; one char per entry so cp437ToUtf8 can hand out views into it.
constexpr std::array<char, 128> kLowerHalf = [] {
  std::array<char, 128> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}();

}  // namespace

std::string_view cp437ToUtf8(unsigned char byte) {
  if (byte < 0x80) return std::string_view(&kLowerHalf[byte], 1);
  return kUpperHalf[byte - 0x80];
}

void appendCp437AsUtf8(std::string& out, std::string_view bytes) {
  out.reserve(out.size() + bytes.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) continue;
    // Plain text runs are copied whole; only the bytes that change are looked up.
    out.append(bytes.substr(start, i - start));
    out.append(kUpperHalf[byte - 0x80]);
    start = i + 1;
  }
  out.append(bytes.substr(start));
}

}  // namespace gag
