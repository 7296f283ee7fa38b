/*
 * Holds the CP437 to UTF-8 conversion to an independent converter, wrapped in a class that uses
 * iconv or, on Windows, the system's own calls. The upper 128 bytes are compared one at a time,
 * the lower 128 must come out as themselves, and the appending form is checked on mixed text
 * behind a prefix it must keep.
 */
#include "wire/charset.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <string>

namespace gag {
namespace {

#ifdef _WIN32
// The system's own code page 437 table stands in for iconv.
class Iconv {
 public:
  bool ok() const { return true; }
  std::string convert(unsigned char byte) {
    const char in[1] = {static_cast<char>(byte)};
    wchar_t wide[2];
    const int n = MultiByteToWideChar(437, 0, in, 1, wide, 2);
    char out[8];
    const int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out, nullptr, nullptr);
    return m > 0 ? std::string(out, static_cast<size_t>(m)) : "?";
  }
};
#else
class Iconv {
 public:
  Iconv() {
    // Systems differ in the name they know for this page, so the first that opens is used. If both
    // fail, handle_ holds -1, ok() is false and the test skips before convert() is called.
    for (const char* name : {"CP437", "IBM437"}) {
      handle_ = iconv_open("UTF-8", name);
      if (handle_ != reinterpret_cast<iconv_t>(-1)) return;
    }
  }
  ~Iconv() {
    if (ok()) iconv_close(handle_);
  }
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  std::string convert(unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    if (iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return "?";
    return std::string(out, sizeof out - outLeft);
  }

 private:
  iconv_t handle_ = reinterpret_cast<iconv_t>(-1);
};
#endif

TEST(Cp437, UpperHalfMatchesIconv) {
  Iconv iconv;
  if (!iconv.ok()) GTEST_SKIP() << "iconv knows neither CP437 nor IBM437";
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
  // not end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_EQ(cp437ToUtf8(b), iconv.convert(b)) << "byte 0x" << std::hex << byte;
  }
}

TEST(Cp437, LowerHalfPassesUnchanged) {
  for (int byte = 0; byte < 0x80; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    // The count-and-character constructor makes a one-byte string even for byte 0, which a C
    // string would turn into an empty one.
    EXPECT_EQ(cp437ToUtf8(b), std::string(1, static_cast<char>(b))) << "byte " << byte;
  }
  EXPECT_EQ(cp437ToUtf8(0xDB), "\xe2\x96\x88");
}

TEST(Cp437, AppendConvertsMixedText) {
  struct Case {
    std::string prefix, bytes, expected;
  };
  const Case cases[] = {
      {"", "", ""},
      {"keep", "", "keep"},
      {"", "\x1b[1;33mHi\r\n", "\x1b[1;33mHi\r\n"},
      {"", "\xdb\xdb", "\xe2\x96\x88\xe2\x96\x88"},
      {">", "\x1b[31m\xb0\xb1\xb2\x1b[0m ok",
       ">\x1b[31m\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\x1b[0m ok"},
      {"", std::string("a\0\xff", 3), std::string("a\0\xc2\xa0", 4)},
      {"", "caf\x82", "caf\xc3\xa9"},
  };
  for (const auto& c : cases) {
    std::string out = c.prefix;
    appendCp437AsUtf8(out, c.bytes);
    EXPECT_EQ(out, c.expected) << "input " << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace gag
