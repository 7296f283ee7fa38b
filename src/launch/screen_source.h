// The sides that may tell the size of a caller's screen, most trusted first. The set-up decides
// which of them a run asks (door_setup.h); the host asks them in this order (host/caller_screen).
#pragma once

#include <cstdint>

namespace gag {

/// Where a screen size was learnt, most trusted first.
enum class ScreenSource : std::uint8_t { kTelnet, kTerminal, kDropFile, kCursorReport, kFallback };

}  // namespace gag
