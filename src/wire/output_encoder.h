// Turns what the door prints into the bytes the caller's terminal wants:
// CP437 as UTF-8 if asked, and bare LF as CR LF if asked. The result waits in
// a buffer until the host writes it out.
#pragma once

#include <string>
#include <string_view>

namespace gag {

/// How the caller's terminal wants the door's bytes.
struct EncoderOptions {
  bool utf8 = false;             ///< Send CP437 bytes 0x80-0xFF as UTF-8.
  bool crlf = false;             ///< Send a LF not already preceded by CR as CR LF.
  bool clearOnFormFeed = false;  ///< Send a form feed as home and erase display.
};

class OutputEncoder {
 public:
  /// An empty encoder with `options` fixed for its lifetime.
  explicit OutputEncoder(EncoderOptions options);

  /// Encodes `bytes` onto pending(); a CR ending one call still pairs with a LF starting the next.
  void append(std::string_view bytes);
  /// The encoded bytes not yet taken; the host may write and erase from it as it likes.
  std::string& pending() { return pending_; }
  /// Drops everything pending; what was appended before still counts for CR LF pairing.
  void clear() { pending_.clear(); }
  /// The options this encoder was made with.
  const EncoderOptions& options() const { return options_; }

 private:
  EncoderOptions options_;
  std::string pending_;
  bool lastWasCr_ = false;
};

}  // namespace gag
