#include "wire/output_encoder.h"

#include <cstddef>

#include "wire/charset.h"

namespace gag {

OutputEncoder::OutputEncoder(EncoderOptions options) : options_(options) {}

void OutputEncoder::append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!options_.utf8 && !options_.crlf && !options_.clearOnFormFeed) {
    pending_.append(bytes);
  } else {
    pending_.reserve(pending_.size() + bytes.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      const bool widen = options_.utf8 && byte >= 0x80;
      const bool bareLf =
          options_.crlf && byte == '\n' && (i > 0 ? bytes[i - 1] != '\r' : !lastWasCr_);
      // Terminals of today take a form feed for a line feed; the clear that
      // a BBS terminal makes of it is spelled out for them.
      const bool formFeed = options_.clearOnFormFeed && byte == '\f';
      if (!widen && !bareLf && !formFeed) continue;
      // Runs of bytes that pass unchanged are copied whole.
      pending_.append(bytes.substr(start, i - start));
      if (widen) {
        pending_.append(cp437ToUtf8(byte));
      } else if (formFeed) {
        pending_.append("\x1b[H\x1b[2J");
      } else {
        pending_.append("\r\n");
      }
      start = i + 1;
    }
    pending_.append(bytes.substr(start));
  }
  // Tracked apart from pending_, which the host empties between appends.
  lastWasCr_ = bytes.back() == '\r';
}

}  // namespace gag
