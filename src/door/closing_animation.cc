#include "door/closing_animation.h"

#include <algorithm>

#include "door/display.h"

namespace gag {

// Each frame leaves plain attributes behind and moves the cursor only to the
// right, so a frame depends on nothing but the frames before it in the cycle.
// clang-format off
const std::array<std::string_view, kFrameCount> closingFrames = {
    "\x1b[0m\x1b[1;30mS                \x1b[0m",  // 1: blanks columns 32–47; "S" dark grey at column 31
    "\x1b[1mS\x1b[30mT                \x1b[0m",  // 2: "S" bright; "T" dark grey
    "\x1b[1mST\x1b[30mA                \x1b[0m",  // 3: "ST" bright; "A" dark grey
    "\x1b[1mSTA\x1b[30mR                \x1b[0m",  // 4: "STA" bright; "R" dark grey
    "\x1b[1mSTAR\x1b[30mT             \x1b[0m",  // 5: "STAR" bright; "T" dark grey
    "\x1b[1mSTART\x1b[30mi            \x1b[0m",  // 6: "START" bright; "i" dark grey
    "\x1b[1mSTARTi\x1b[30mN          \x1b[0m",  // 7: "STARTi" bright; "N" dark grey
    "\x1b[1mSTARTiN\x1b[30m'\x1b[0m \x1b[1;30m       \x1b[0m",  // 8: "STARTiN" bright; "'" dark grey
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1;30mA        \x1b[0m",  // 9: "STARTiN'" bright; "A" dark grey at column 41
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1mA\x1b[30mG   \x1b[0m",  // 10: as before, "A" bright; "G" dark grey
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1mAG\x1b[30mA  \x1b[0m",  // 11: as before, "AG" bright; "A" dark grey
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1mAGA\x1b[30mi \x1b[0m",  // 12: as before, "AGA" bright; "i" dark grey
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1mAGAi\x1b[30mN\x1b[0m",  // 13: as before, "AGAi" bright; "N" dark grey
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 14: hold: "STARTiN'" and "AGAiN" all bright
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 15: hold (same as 14)
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 16: hold (same as 14)
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 17: hold (same as 14)
    "\x1b[1mSTARTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 18: hold (same as 14)
    "\x1b[1;30mS\x1b[37mTARTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 19: "S" turns dark grey
    "\x1b[30m-\x1b[1mT\x1b[37mARTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 20: "S" overwritten by a black dash; "T" dark grey
    "\x1b[1m \x1b[0;30m-\x1b[1mA\x1b[37mRTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 21: "T" goes; "A" dark grey
    "\x1b[1m  \x1b[0;30m-\x1b[1mR\x1b[37mTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 22: "A" goes; "R" dark grey
    "\x1b[1m   \x1b[0;30m-\x1b[1mT\x1b[37miN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 23: "R" goes; "T" dark grey
    "\x1b[1m    \x1b[0;30m-\x1b[1mi\x1b[37mN'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 24: "T" goes; "i" dark grey
    "\x1b[1;30m     \x1b[0;30m-\x1b[1mN\x1b[37m'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 25: "i" goes; "N" dark grey
    "\x1b[1;30m      \x1b[0;30m-\x1b[1m'\x1b[0m  \x1b[1mAGAiN\x1b[0m",  // 26: "N" goes; "'" dark grey
    "\x1b[1;30m       \x1b[0;30m-\x1b[37m  \x1b[1;30mA\x1b[37mGAiN\x1b[0m",  // 27: "'" goes; "A" (column 41) dark grey
    "\x1b[1;30m        \x1b[0m \x1b[1;30m \x1b[0;30m-\x1b[1mG\x1b[37mAiN\x1b[0m",  // 28: "A" goes; "G" dark grey
    "\x1b[1;30m        \x1b[0m \x1b[1;30m  \x1b[0;30m-\x1b[1mA\x1b[37miN\x1b[0m",  // 29: "G" goes; "A" dark grey
    "\x1b[8C \x1b[3C\x1b[30m-\x1b[1mi\x1b[37mN\x1b[0m",  // 30: "A" goes; "i" dark grey
    "\x1b[8C \x1b[4C\x1b[30m-\x1b[1mN\x1b[0m",  // 31: "i" goes; "N" dark grey
    "\x1b[8C \x1b[5C\x1b[30m-\x1b[37m",  // 32: "N" goes; the row shows nothing
    " \x1b[1;30mD\x1b[0m",  // 33: "D" dark grey at column 32
    " \x1b[1mD\x1b[30mi\x1b[0m",  // 34: "D" bright; "i" dark grey
    " \x1b[1mDi\x1b[30mZ\x1b[0m",  // 35: "Di" bright; "Z" dark grey
    " \x1b[1mDiZ\x1b[0m \x1b[1;30mT\x1b[0m",  // 36: "DiZ" bright; "T" dark grey at column 36
    " \x1b[1mDiZ\x1b[0m \x1b[1mT\x1b[30mH\x1b[0m",  // 37: "DiZ" and "T" bright; "H" dark grey
    " \x1b[1mDiZ\x1b[0m \x1b[1mTH\x1b[30mE\x1b[0m",  // 38: "DiZ" and "TH" bright; "E" dark grey
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1;30mE\x1b[0m",  // 39: "DiZ" and "THE" bright; "E" dark grey at column 40
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mE\x1b[30mN\x1b[0m",  // 40: as before, "E" bright; "N" dark grey
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mEN\x1b[30mT\x1b[0m",  // 41: as before, "EN" bright; "T" dark grey
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENT\x1b[30mE\x1b[0m",  // 42: as before, "ENT" bright; "E" dark grey
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTE\x1b[30mR\x1b[0m",  // 43: as before, "ENTE" bright; "R" dark grey
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 44: hold: "DiZ", "THE" and "ENTER" all bright
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 45: hold (same as 44)
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 46: hold (same as 44)
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 47: hold (same as 44)
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 48: hold (same as 44)
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 49: hold (same as 44)
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 50: hold (same as 44)
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 51: hold (same as 44)
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 52: hold (same as 44)
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 53: hold (same as 44)
    " \x1b[1mDiZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 54: hold (same as 44)
    " \x1b[1;30mD\x1b[37miZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 55: "D" turns dark grey
    " \x1b[30m-\x1b[1mi\x1b[37mZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 56: "D" overwritten by a black dash; "i" dark grey
    " \x1b[1;30m \x1b[0;30m-\x1b[1mZ\x1b[0m \x1b[1mTHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 57: "i" goes; "Z" dark grey
    "\x1b[1;30m   \x1b[0;30m-\x1b[37m \x1b[1;30mT\x1b[37mHE\x1b[0m \x1b[1mENTER\x1b[0m",  // 58: "Z" goes; "T" dark grey
    "\x1b[1;30m     \x1b[0;30m-\x1b[1mH\x1b[37mE\x1b[0m \x1b[1mENTER\x1b[0m",  // 59: "T" goes; "H" dark grey
    "\x1b[1;30m      \x1b[0;30m-\x1b[1mE\x1b[0m \x1b[1mENTER\x1b[0m",  // 60: "H" goes; "E" dark grey
    "\x1b[1;30m       \x1b[0;30m-\x1b[37m \x1b[1;30mE\x1b[37mNTER\x1b[0m",  // 61: "E" goes; "E" (column 40) dark grey
    "\x1b[1;30m         \x1b[0;30m-\x1b[1mN\x1b[37mTER\x1b[0m",  // 62: "E" goes; "N" dark grey
    "\x1b[1;30m          \x1b[0;30m-\x1b[1mT\x1b[37mER\x1b[0m",  // 63: "N" goes; "T" dark grey
    "\x1b[1;30m           \x1b[0;30m-\x1b[1mE\x1b[37mR\x1b[0m",  // 64: "T" goes; "E" dark grey
    "\x1b[1;30m            \x1b[0;30m-\x1b[1mR\x1b[0m",  // 65: "E" goes; "R" dark grey
    "\x1b[13C\x1b[30m-\x1b[37m",  // 66: "R" goes; the row shows nothing
    " \x1b[1;30m \x1b[0m \x1b[1;30mTAKE 0FF \x1b[0m",  // 67: "TAKE 0FF" dark grey at columns 34–41
    "\x1b[3CTAKE 0FF",  // 68: "TAKE 0FF" light grey
    "\x1b[3C\x1b[1mTAKE 0FF\x1b[0m",  // 69: "TAKE 0FF" bright
    "\x1b[3CTAKE 0FF",  // 70: "TAKE 0FF" light grey
    "\x1b[3C\x1b[1;30mTAKE 0FF\x1b[0m",  // 71: "TAKE 0FF" dark grey
    "\x1b[3C\x1b[30m--------\x1b[37m",  // 72: eight black dashes over columns 34–41; the row shows nothing
    "\x1b[4C\x1b[1m \x1b[30mN0W\x1b[0m",  // 73: "N0W" dark grey at columns 36–38
    "\x1b[4C\x1b[1m N0W\x1b[0m",  // 74: "N0W" bright
    "\x1b[1m     N0W\x1b[0m",  // 75: blanks columns 31–35; "N0W" bright
    "\x1b[5C\x1b[1;30mN0W\x1b[0m",  // 76: "N0W" dark grey
    "\x1b[5C\x1b[30m---\x1b[37m",  // 77: three black dashes over columns 36–38; the row shows nothing
    "\x1b[0m",  // 78: attribute reset only; writes nothing
};
// clang-format on

int16_t animationRow(const DoorState& run, int16_t screenRows) {
  const int below = run.displayRow + 3;
  return static_cast<int16_t>(std::min(below, std::max<int>(screenRows, 1)));
}

int16_t animationColumn(int16_t width) {
  return static_cast<int16_t>(std::max((width - kAnimationWidth) / 2 + 1, 1));
}

void playClosingAnimation(HostServices& host, const DoorState& run) {
  // Asked once: the frames draw over what the frame before left on the same row.
  const int16_t row = animationRow(run, host.hostScreenRows());
  const int16_t column = animationColumn(layoutWidth(host));
  // A caller without ANSI, or whose screen reader would read every frame out again, gets the
  // words once; the frames' pace and their look at the keyboard stay the same.
  const bool still = host.hostPlainText();
  if (still) {
    host.hostGotoXY(static_cast<int16_t>(column + 1), row);
    host.hostPrint(kStillLine);
  }
  for (int frame = 0;; frame = (frame + 1) % kFrameCount) {
    if (!still) {
      host.hostGotoXY(column, row);
      host.hostPrint(closingFrames[frame].data());
      parkCursor(host);
    }
    host.hostDelay(run.settings.frameDelay);
    const int16_t key = host.hostPollKey();  // widened with its sign
    if (host.hostConvertKey(key) == kEnterKey) return;
  }
}

}  // namespace gag
