#include "wire/charset.h"

#include <array>

#include "wire/code_page.h"
#include "wire/unicode_text.h"

namespace gag {
namespace {

// The UTF-8 of each byte, made once from the code page table, so views into it stay valid.
const std::array<std::string, 256>& utf8Forms() {
  static const std::array<std::string, 256> forms = [] {
    std::array<std::string, 256> f;
    for (std::size_t byte = 0; byte < f.size(); ++byte) {
      appendUtf8(codePageToUnicode(CodePage::kCp437, static_cast<unsigned char>(byte)), f[byte]);
    }
    return f;
  }();
  return forms;
}

}  // namespace

std::string_view cp437ToUtf8(unsigned char byte) { return utf8Forms()[byte]; }

void appendCp437AsUtf8(std::string& out, std::string_view bytes) {
  appendCodePageAsUtf8(CodePage::kCp437, bytes, out);
}

}  // namespace gag
