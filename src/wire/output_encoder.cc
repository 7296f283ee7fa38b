#include "wire/output_encoder.h"

#include <cstddef>

#include "wire/ascii_run.h"

namespace gag {

OutputEncoder::OutputEncoder(EncoderOptions options) : options_(options) {}

void OutputEncoder::append(std::string_view text) {
  if (text.empty()) return;
  pending_.reserve(pending_.size() + text.size());
  std::size_t start = 0;
  std::size_t i = 0;
  while (true) {
    // Runs of bytes that pass unchanged are found a word at a time and copied whole: an
    // animation frame is nothing else.
    i += asciiRunToBreak(text.substr(i));
    if (i == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      pending_.append(text.substr(start, i - start));
      i += appendClusters(text.substr(i));
      start = i;
      continue;
    }
    const bool bareLf =
        options_.crlf && byte == '\n' && (i > 0 ? text[i - 1] != '\r' : !lastWasCr_);
    // Terminals of today take a form feed for a line feed; the clear that
    // a BBS terminal makes of it is spelled out for them.
    const bool formFeed = options_.clearOnFormFeed && byte == '\f';
    ++i;
    if (!bareLf && !formFeed) continue;
    pending_.append(text.substr(start, i - 1 - start));
    pending_.append(formFeed ? "\x1b[H\x1b[2J" : "\r\n");
    start = i;
  }
  pending_.append(text.substr(start));
  // Tracked apart from pending_, which the host empties between appends.
  lastWasCr_ = text.back() == '\r';
}

std::size_t OutputEncoder::appendClusters(std::string_view text) {
  const TerminalCharset charset = options_.charset();
  std::u32string cluster;
  ClusterBreaks breaks;
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Char c = nextCodePoint(text.substr(at));
    if (breaks.before(c.codePoint) && !cluster.empty()) {
      encodeCluster(charset, cluster, pending_);
      cluster.clear();
      // Back to the plain loop at an ASCII byte, which CR LF and form feeds need.
      if (c.codePoint < 0x80) return at;
    }
    cluster += c.codePoint;
    at += c.length;
  }
  encodeCluster(charset, cluster, pending_);
  return at;
}

}  // namespace gag
