/*
 * Checks a table of marks that lets a reader of a joke file jump ahead instead of reading from
 * where it is. note() adds marks at least a stride apart and thins the table when it is full,
 * ahead() picks the mark to jump to, and adopt() decides whether earlier marks still fit the file.
 */
#include "host/separator_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace gag {
namespace {

SeparatorIndex fresh(uint64_t stride) {
  SeparatorIndex index;
  index.adopt({1, 2, 3, 4, 5}, JokeCharset::kAuto, stride);
  return index;
}

SeparatorIndex::Mark at(uint64_t filePos, int32_t before = 0) {
  SeparatorIndex::Mark mark;
  mark.filePos = filePos;
  mark.before = before;
  return mark;
}

std::vector<uint64_t> positions(const SeparatorIndex& index) {
  std::vector<uint64_t> kept;
  for (std::size_t i = 0; i < index.count; ++i) kept.push_back(index.marks[i].filePos);
  return kept;
}

TEST(SeparatorIndex, KeepsMarksAStrideApart) {
  SeparatorIndex index = fresh(100);
  // 50 and 99 are less than 100 past the mark at 0, and 199 is 99 past the mark at 100, so these
  // three are left out.
  for (const uint64_t pos : {0, 50, 99, 100, 199, 250}) index.note(at(pos));
  EXPECT_EQ(positions(index), (std::vector<uint64_t>{0, 100, 250}));
}

TEST(SeparatorIndex, AFullTableKeepsEveryOtherMarkAndDoublesTheStride) {
  SeparatorIndex index = fresh(1);
  for (uint64_t pos = 0; pos < SeparatorIndex::kCapacity; ++pos) index.note(at(pos));
  ASSERT_EQ(index.count, SeparatorIndex::kCapacity);
  // The full table holds positions 0 to 255. Thinning keeps the odd ones, 1 to 255, and 256 is
  // then 1 past the last mark where 2 is needed.
  index.note(at(256));  // too close once the stride is 2: the table only thins
  ASSERT_EQ(index.count, SeparatorIndex::kCapacity / 2);
  EXPECT_EQ(index.stride, 2u);
  EXPECT_EQ(index.marks[0].filePos, 1u);
  EXPECT_EQ(index.marks[index.count - 1].filePos, 255u);
  // 257 is exactly one stride past 255, which is enough.
  index.note(at(257));
  EXPECT_EQ(index.count, SeparatorIndex::kCapacity / 2 + 1);
  EXPECT_EQ(index.marks[index.count - 1].filePos, 257u);
}

TEST(SeparatorIndex, GoesAheadToTheLastMarkBeforeTheWantedSeparator) {
  SeparatorIndex index = fresh(100);
  index.note(at(100, 0));
  index.note(at(200, 3));
  index.note(at(300, 5));
  struct Case {
    uint64_t filePos;
    int64_t wanted;
    int64_t expected;  // the mark's position, -1 for none
  };
  // A mark will do if fewer separators than wanted lie before it and it is at least one stride
  // past the reading position; the last such mark wins. From 99 the mark at 200 is 101 ahead and
  // is taken, while from 150 it is only 50 ahead.
  const Case cases[] = {
      {0, 4, 200},    // the mark at 300 already has 5 behind it
      {0, 6, 300},
      {0, 1, 100},    // the first separator lies past the first mark
      {0, 0, -1},     // every mark is past the one wanted
      {150, 4, -1},   // the mark at 200 is less than a stride ahead
      {99, 4, 200},
      {300, 10, -1},  // no mark past the reading position
  };
  for (const Case& c : cases) {
    const SeparatorIndex::Mark* mark = index.ahead(c.filePos, c.wanted);
    EXPECT_EQ(mark == nullptr ? -1 : static_cast<int64_t>(mark->filePos), c.expected)
        << "from " << c.filePos << ", wanted " << c.wanted;
  }
}

TEST(SeparatorIndex, KeepsItsMarksOnlyForTheSameFileReadTheSameWay) {
  struct Case {
    const char* name;
    SeparatorIndex::Identity identity;
    JokeCharset charset;
    bool kept;
  };
  const Case cases[] = {
      {"the same file", {1, 2, 3, 4, 5}, JokeCharset::kAuto, true},
      {"another size", {1, 2, 9, 4, 5}, JokeCharset::kAuto, false},
      {"touched", {1, 2, 3, 4, 6}, JokeCharset::kAuto, false},
      {"another charset", {1, 2, 3, 4, 5}, JokeCharset::kCp437, false},
  };
  for (const Case& c : cases) {
    SeparatorIndex index = fresh(100);
    index.note(at(100, 2));
    // The stride offered here is 64. When the marks are kept, so is their own stride of 100;
    // otherwise the table is empty and takes the new one.
    index.adopt(c.identity, c.charset, 64);
    EXPECT_EQ(index.count, c.kept ? 1u : 0u) << c.name;
    EXPECT_EQ(index.stride, c.kept ? 100u : 64u) << c.name;
  }
}

}  // namespace
}  // namespace gag
