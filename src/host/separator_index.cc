#include "host/separator_index.h"

namespace gag {

void SeparatorIndex::adopt(const Identity& file, JokeCharset charset, uint64_t firstStride) {
  // The marks hold only for the very file they were taken from, as it was then.
  if (identity == file && asked == charset && stride != 0) return;
  *this = SeparatorIndex{};
  identity = file;
  asked = charset;
  stride = firstStride;
}

void SeparatorIndex::note(const Mark& mark) {
  if (count > 0 && mark.filePos < marks[count - 1].filePos + stride) return;
  if (count == kCapacity) {
    // Full: every other mark goes and the marks lie twice as far apart from now on.
    for (std::size_t i = 0; i < count / 2; ++i) marks[i] = marks[2 * i + 1];
    count /= 2;
    stride *= 2;
    if (mark.filePos < marks[count - 1].filePos + stride) return;
  }
  marks[count++] = mark;
}

const SeparatorIndex::Mark* SeparatorIndex::ahead(uint64_t filePos, int64_t wanted) const {
  const Mark* best = nullptr;
  for (std::size_t i = count; i > 0; --i) {
    const Mark& mark = marks[i - 1];
    if (mark.filePos <= filePos) break;
    if (mark.before < wanted) {
      best = &mark;
      break;
    }
  }
  // A mark just ahead saves nothing.
  if (best == nullptr || best->filePos < filePos + stride) return nullptr;
  return best;
}

}  // namespace gag
