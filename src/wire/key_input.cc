#include "wire/key_input.h"

namespace gag {

void KeyInput::feed(std::string_view bytes) {
  for (char byte : bytes) {
    // Telnet and most terminals send CR LF or CR NUL for one press of Enter;
    // the second byte may come in a later read.
    if (afterCr_) {
      afterCr_ = false;
      if (byte == '\n' || byte == '\0') continue;
    }
    if (byte == '\r' || byte == '\n') {
      // Enter is only ever counted: the door acts on it before any other key,
      // so where it stood among them does not matter, and a counter cannot grow
      // memory however many arrive.
      ++enters_;
      afterCr_ = byte == '\r';
      continue;
    }
    // A NUL would poll as "no key" anyway; keeping it would only waste a slot.
    if (byte == '\0') continue;
    if (pending_.size() == kMaxPending) pending_.pop_front();
    pending_.push_back(byte);
  }
}

int8_t KeyInput::poll() {
  // Enter jumps the queue: the escape sequence of an arrow key typed just
  // before it must not cost the caller a frame per byte.
  if (enters_ > 0) {
    --enters_;
    return static_cast<int8_t>(kEnterCode);
  }
  if (pending_.empty()) return 0;
  const char byte = pending_.front();
  pending_.pop_front();
  return static_cast<int8_t>(byte);
}

int16_t convertKey(int16_t key) {
  // Only the two plain line-end codes are Enter; 141 (0x8D) and -13 are other
  // keys that merely share CR's low seven bits or magnitude.
  return key == 10 ? kEnterCode : key;
}

}  // namespace gag
