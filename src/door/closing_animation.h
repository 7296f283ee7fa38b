// The closing animation: a one-row loop of 78 frames under the joke that
// spells out "STARTiN' AGAiN", "DiZ THE ENTER" and "TAKE 0FF N0W" until the
// caller presses Enter.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "door/door_state.h"
#include "door/host_services.h"

namespace gag {

/// Number of frames in one cycle of the animation.
inline constexpr int kFrameCount = 78;

/// Column at which every frame starts on a layout of 80 columns.
inline constexpr int16_t kAnimationColumn = 31;

/// Columns from the first a frame writes to the last.
inline constexpr int16_t kAnimationWidth = 20;

/// The column the frames start at on a layout `width` wide: the 20 columns they span centred.
int16_t animationColumn(int16_t width);

/// What a plain-text caller is shown instead of the frames, once: the animation's own words,
/// one column right of where the frames start, where frame 33 starts them.
inline constexpr char kStillLine[] = "DiZ THE ENTER";

/// The frames in the order shown, each printed whole and unchanged.
extern const std::array<std::string_view, kFrameCount> closingFrames;

/// The row the animation plays on: three below the joke's last row, or the screen's last row
/// when that is higher.
int16_t animationRow(const DoorState& run, int16_t screenRows);

/// Plays the frames in a loop, a pause and a key poll after each, until a poll yields Enter; on a
/// plain-text host, shows the still line and keeps the same pauses and polls.
void playClosingAnimation(HostServices& host, const DoorState& run);

}  // namespace gag
