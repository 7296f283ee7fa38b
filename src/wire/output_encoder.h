// Turns what the door prints (UTF-8) into the bytes the caller's terminal wants: UTF-8 as it
// is, or an 8-bit code page; bare LF as CR LF if asked. The result waits in a buffer until the
// host writes it out.
#pragma once

#include <string>
#include <string_view>

#include "wire/terminal_text.h"

namespace gag {

/// How the caller's terminal wants the door's bytes.
struct EncoderOptions {
  bool utf8 = false;                     ///< Send UTF-8; else the code page below.
  CodePage codePage = CodePage::kCp437;  ///< The terminal's code page when not UTF-8.
  bool crlf = false;                     ///< Send a LF not already preceded by CR as CR LF.
  bool clearOnFormFeed = false;          ///< Send a form feed as home and erase display.
  ClusterCounting counting = {};         ///< How the UTF-8 terminal counts disputed clusters.

  /// The terminal's character set alone.
  TerminalCharset charset() const { return {utf8, codePage, counting}; }
};

class OutputEncoder {
 public:
  /// An empty encoder with `options` fixed for its lifetime, but for the counting.
  explicit OutputEncoder(EncoderOptions options);

  /// Encodes UTF-8 `text` onto pending(); a CR ending one call still pairs with a LF starting
  /// the next. A byte that forms no UTF-8 is taken as the CP437 character it is.
  void append(std::string_view text);
  /// The encoded bytes not yet taken; the host may write and erase from it as it likes.
  std::string& pending() { return pending_; }
  /// Drops everything pending; what was appended before still counts for CR LF pairing.
  void clear() { pending_.clear(); }
  /// The options this encoder was made with, and the counting learnt since.
  const EncoderOptions& options() const { return options_; }
  /// How the caller's terminal turned out to count disputed clusters, learnt after the start.
  void setCounting(ClusterCounting counting) { options_.counting = counting; }

 private:
  /// Encodes the clusters from `text`'s front up to the next ASCII byte that starts one;
  /// returns the bytes taken.
  std::size_t appendClusters(std::string_view text);

  EncoderOptions options_;
  std::string pending_;
  bool lastWasCr_ = false;
};

}  // namespace gag
