// Every code page's table held to the C library's iconv, byte by byte and back.
#include "wire/code_page.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <iterator>
#include <string>

#include "wire/joke_charset.h"
#include "wire/output_encoder.h"
#include "wire/unicode_text.h"

namespace gag {
namespace {

#ifndef _WIN32
constexpr char32_t kNoSuchPage = 0xFFFFFFFF;

// What iconv makes of one byte of `page`, as UTF-32; 0xFFFD where it takes none.
char32_t iconvByte(const std::string& page, unsigned char byte) {
  iconv_t handle = iconv_open("UTF-32LE", page.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return kNoSuchPage;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8];
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t got = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(handle);
  if (got == static_cast<size_t>(-1) || sizeof out - outLeft != 4) return 0xFFFD;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(CodePage, EveryPageAsIconvReadsIt) {
  const std::string names = codePageNames();
  int pages = 0;
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t comma = names.find(", ", at);
    const std::string name = names.substr(at, comma == names.npos ? names.npos : comma - at);
    at = comma == names.npos ? names.size() : comma + 2;
    const CodePage page = *parseCodePage(name);
    ++pages;
    for (int byte = 0; byte < 256; ++byte) {
      const auto b = static_cast<unsigned char>(byte);
      const char32_t want = iconvByte(name, b);
      ASSERT_NE(want, kNoSuchPage) << "iconv knows no " << name;
      EXPECT_EQ(codePageToUnicode(page, b), want) << name << " byte " << byte;
      if (want != 0xFFFD) {
        EXPECT_EQ(unicodeToCodePage(page, want), b) << name << " byte " << byte;
      }
    }
  }
  EXPECT_GE(pages, 12);
}
#endif

#ifdef _WIN32
// The Windows build's tables are the Linux build's: held here to what Windows itself reads each
// byte as (wine's tables, under the tests), where it reads one. Windows' 21866 is KOI8-RU, with
// Belarusian letters where KOI8-U has box pieces, and its 28597 the 1987 ISO-8859-7 quotes.
TEST(CodePage, EveryPageAsWindowsReadsIt) {
  struct Known {
    const char* page;
    int byte;
  };
  const Known known[] = {{"koi8-u", 0xAE}, {"koi8-u", 0xBE}, {"iso-8859-7", 0xA1},
                         {"iso-8859-7", 0xA2}};
  const std::string names = codePageNames();
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t comma = names.find(", ", at);
    const std::string name = names.substr(at, comma == names.npos ? names.npos : comma - at);
    at = comma == names.npos ? names.size() : comma + 2;
    const CodePage page = *parseCodePage(name);
    if (!IsValidCodePage(windowsCodePage(page))) continue;
    for (int byte = 0x80; byte < 256; ++byte) {
      const char in[1] = {static_cast<char>(byte)};
      wchar_t wide[2];
      const int n = MultiByteToWideChar(windowsCodePage(page), MB_ERR_INVALID_CHARS, in, 1, wide, 2);
      if (n != 1 || codePageToUnicode(page, static_cast<unsigned char>(byte)) == 0xFFFD) continue;
      const bool differs = std::any_of(std::begin(known), std::end(known), [&](const Known& k) {
        return name == k.page && byte == k.byte;
      });
      if (differs) continue;
      EXPECT_EQ(codePageToUnicode(page, static_cast<unsigned char>(byte)), char32_t(wide[0]))
          << name << " byte " << byte;
    }
  }
}
#endif

TEST(CodePage, NamesAsIconvSpellsThem) {
  for (const char* name : {"cp866", "IBM866", "KOI8-R", "koi8-u", "windows-1251", "CP1251",
                           "iso-8859-2", "ISO8859-5", "latin1", "cp850", "cp865", "iso-8859-7",
                           "iso-8859-15", "cp437"}) {
    EXPECT_TRUE(parseCodePage(name).has_value()) << name;
  }
  for (const char* bad : {"", "utf-8", "cp", "koi8", "iso-8859-3x", "866x"}) {
    EXPECT_FALSE(parseCodePage(bad).has_value()) << bad;
  }
  EXPECT_EQ(codePageName(*parseCodePage("IBM850")), "cp850");
}

// A CP437 file shown to a CP437 caller keeps its bytes: every byte read as CP437, put in
// NFC and encoded back for the caller comes back as itself.
TEST(CodePage, Cp437RoundTripsThroughUnicodeByteForByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  for (int byte = 0; byte < 256; ++byte) {
    const std::u32string one(1, codePageToUnicode(CodePage::kCp437, static_cast<unsigned char>(byte)));
    std::u32string nfc;
    appendNfc(one, nfc);
    EXPECT_EQ(nfc, one) << byte;
  }
  std::string text;
  appendCodePageAsUtf8(CodePage::kCp437, all, text);
  OutputEncoder encoder(EncoderOptions{});
  encoder.append(text);
  EXPECT_EQ(encoder.pending(), all);
}

}  // namespace
}  // namespace gag
