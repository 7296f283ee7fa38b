// A host for timing the door's own loops: it serves joke-file pieces from
// memory, and its screen, clock and keyboard cost nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "door/host_services.h"

namespace gag::bench {

class NullHost : public HostServices {
 public:
  /// Serves `pieces`, in order, to every file it opens; a piece longer than the buffer is cut.
  explicit NullHost(const std::vector<std::string>& pieces) {
    // One block of text rather than a string each, so the host's own cache misses do not
    // swamp the loop being timed.
    for (const std::string& piece : pieces) {
      text_ += piece;
      ends_.push_back(text_.size());
    }
  }

  void hostPrint(const char*, const char*) override {}
  void hostGotoXY(int16_t, int16_t) override {}
  void hostDelay(int32_t) override {}
  int8_t hostPollKey() override { return static_cast<int8_t>(kEnterKey); }
  int16_t hostConvertKey(int16_t key) override { return key; }
  TextHandle hostOpenText(const char*, const char*) override {
    next_ = 0;
    return 1;
  }
  char* hostReadLine(char* buffer, int16_t size, TextHandle) override {
    if (next_ == ends_.size()) return nullptr;
    const std::size_t begin = next_ == 0 ? 0 : ends_[next_ - 1];
    const std::size_t length = std::min(ends_[next_] - begin, static_cast<std::size_t>(size - 1));
    ++next_;
    std::memcpy(buffer, text_.data() + begin, length);
    buffer[length] = '\0';
    return buffer;
  }
  void hostCloseText(TextHandle) override {}
  void hostAfterBanner(uint8_t) override {}
  const char* hostDirectory() override { return ""; }
  int32_t hostClock() override { return 0; }
  void hostSeedRandom(uint16_t) override {}
  int16_t hostRandom() override { return 0; }

  /// How many pieces it serves per file.
  std::size_t pieceCount() const { return ends_.size(); }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;  // one past each piece's last byte in text_
  std::size_t next_ = 0;
};

}  // namespace gag::bench
