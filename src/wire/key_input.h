// The caller's keystrokes between the moment they are read and the moment the
// door polls for them: Enter in any of its line-end spellings becomes one key
// that is never kept waiting behind others, and a flood of other bytes stays
// bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

namespace gag {

/// The key code of Enter, whichever line end the caller's terminal sent for it: CR's.
inline constexpr int16_t kEnterCode = 13;

class KeyInput {
 public:
  /// Most non-Enter bytes kept waiting; older ones are dropped past this.
  static constexpr std::size_t kMaxPending = 256;

  /// Takes bytes as read from the caller; CR, CR LF, CR NUL and LF each count as one Enter.
  void feed(std::string_view bytes);
  /// 13 if an Enter waits, else the oldest waiting byte (128 and up negative), else 0.
  int8_t poll();
  /// Whether an Enter waits to be polled.
  bool enterWaiting() const { return enters_ > 0; }
  /// Forgets every key waiting; a line end split across feeds still counts once.
  void dropWaiting() {
    pending_.clear();
    enters_ = 0;
  }

 private:
  std::deque<char> pending_;
  std::size_t enters_ = 0;
  bool afterCr_ = false;
};

/// The door's key code for a polled character: 10 and 13 give kEnterCode, all else unchanged.
int16_t convertKey(int16_t key);

}  // namespace gag
