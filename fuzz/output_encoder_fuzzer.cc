// Everything the door prints goes through OutputEncoder on its way to the
// caller. For any bytes, split into any appends that each end between two
// ASCII bytes (as the door's prints do): the result does not depend on the
// split, is valid UTF-8 when UTF-8 is asked for, leaves no bare LF when CR LF
// is asked for, and text with no UTF-8 in it (CP437, the door's own) is itself
// to a CP437 terminal and agrees with appendCp437AsUtf8 for a UTF-8 one.
//
// Input: byte 0 holds the options (bit 0 utf8, bit 1 crlf, bit 2
// clearOnFormFeed) and seeds the append sizes (bits 3-7); the rest is output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "wire/charset.h"
#include "wire/output_encoder.h"

namespace {

// Whether `text` is well-formed UTF-8: shortest forms only, no surrogates,
// nothing past U+10FFFF.
bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      extra = 1;
      code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      extra = 2;
      code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      extra = 3;
      code = lead & 0x07u;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3fu);
    }
    const uint32_t smallest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

// Whether `text` holds at least one well-formed multi-byte UTF-8 character, which the encoder
// takes as UTF-8 rather than as CP437 bytes.
bool holdsMultibyteUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (std::size_t length = 2; length <= 4 && i + length <= text.size(); ++length) {
      if (static_cast<unsigned char>(text[i]) >= 0xc2 && isValidUtf8(text.substr(i, length))) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  gag::EncoderOptions options;
  options.utf8 = (data[0] & 1) != 0;
  options.crlf = (data[0] & 2) != 0;
  options.clearOnFormFeed = (data[0] & 4) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  gag::OutputEncoder whole(options);
  whole.append(input);
  const std::string out = whole.pending();

  // The host writes and empties the buffer between appends.
  gag::OutputEncoder pieces(options);
  std::string written;
  ChunkSizes sizes(static_cast<uint8_t>(data[0] >> 3) * 2246822519u + 7,
                   32);  // appends of 0-31 bytes
  for (std::size_t at = 0; at < input.size();) {
    // The door prints whole text: here a print ends between two ASCII bytes, never inside a
    // UTF-8 character or a cluster (no cluster but CR LF, which the encoder pairs across appends,
    // holds two ASCII bytes; a prepended mark joins the ASCII letter after it).
    std::size_t length = std::min(sizes.next(), input.size() - at);
    auto ascii = [&](std::size_t i) { return static_cast<unsigned char>(input[i]) < 0x80; };
    while (at + length < input.size() && length > 0 &&
           !(ascii(at + length) && ascii(at + length - 1))) {
      ++length;
    }
    pieces.append(input.substr(at, length));
    written += pieces.pending();
    pieces.clear();
    at += length;
  }
  FUZZ_CHECK(written == out);

  // Text with no UTF-8 in it is CP437, the door's own: to a CP437 terminal it goes as it is,
  // to a UTF-8 one as appendCp437AsUtf8 spells it.
  if (!holdsMultibyteUtf8(input) && !options.crlf && !options.clearOnFormFeed) {
    if (!options.utf8) FUZZ_CHECK(out == input);
    if (options.utf8) {
      std::string converted = "kept";
      gag::appendCp437AsUtf8(converted, input);
      FUZZ_CHECK(converted.starts_with("kept") && converted.substr(4) == out);
    }
  }
  if (options.utf8) FUZZ_CHECK(isValidUtf8(out));
  if (options.crlf) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\n') FUZZ_CHECK(i > 0 && out[i - 1] == '\r');
    }
  }
  if (options.clearOnFormFeed) FUZZ_CHECK(out.find('\f') == std::string::npos);
  return 0;
}
