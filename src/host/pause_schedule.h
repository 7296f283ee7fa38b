// When the door's pauses end. The animation's frames keep to a timetable:
// each frame is due one pause after the one before it was due, so a late
// wake-up shortens the next pause instead of pushing every later frame back.
#pragma once

#include <cstdint>

namespace gag {

class PauseSchedule {
 public:
  /// When a pause of `count` ms asked for at `now` (ms) ends: `now` for 0 or less; one pause
  /// after the last one's end when `continues` (the same loop goes on) and the length is the
  /// same; otherwise one pause after `now`.
  int64_t end(int32_t count, int64_t now, bool continues);

 private:
  int64_t due_ = 0;    // when the last pause ended, as scheduled
  int32_t count_ = 0;  // its length; 0 when there is no timetable to keep to
};

}  // namespace gag
