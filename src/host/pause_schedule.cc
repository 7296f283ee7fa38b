#include "host/pause_schedule.h"

namespace gag {

int64_t PauseSchedule::end(int32_t count, int64_t now, bool continues) {
  if (count <= 0) {
    count_ = 0;
    return now;
  }
  if (!continues || count != count_) {
    count_ = count;
    due_ = now + count;
    return due_;
  }
  // A frame that went out so late that less than a quarter of its pause is left would come
  // right on the heels of the one before: the timetable moves on by whole pauses instead, so
  // frames are never bunched up and keep their place in it.
  const int64_t earliest = now + count / 4;
  due_ += count;
  if (due_ < earliest) due_ += (earliest - due_ + count - 1) / count * count;
  return due_;
}

}  // namespace gag
