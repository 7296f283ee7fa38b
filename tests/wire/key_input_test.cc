#include "wire/key_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag {
namespace {

using namespace std::string_literals;

// One read from the caller, then the polls the door makes before the next read.
struct Step {
  std::string feed;
  std::vector<int> polls;
};

struct PollCase {
  const char* name;
  std::vector<Step> steps;
};

TEST(KeyInputPoll, FeedsGiveTheseKeys) {
  // The s suffix keeps the NUL inside a literal, where a plain one would end at it. Bytes from
  // 0x80 up are polled as signed values, so 0x8d is expected as 141 - 256 = -115.
  const std::vector<PollCase> cases = {
      {"nothing fed", {{"", {0, 0}}}},
      {"CR", {{"\r", {13, 0}}}},
      {"CR LF together", {{"\r\n", {13, 0}}}},
      {"CR LF split", {{"\r", {13, 0}}, {"\n", {0}}}},
      {"CR NUL together", {{"\r\0"s, {13, 0}}}},
      {"CR NUL split", {{"\r", {13}}, {"\0"s, {0}}}},
      {"LF", {{"\n", {13, 0}}}},
      {"two CRs are two Enters", {{"\r\r", {13, 13, 0}}}},
      {"CR LF twice", {{"\r\n\r", {}}, {"\n", {13, 13, 0}}}},
      {"blank line after CR LF", {{"\r\n\n", {13, 13, 0}}}},
      {"byte after CR is kept", {{"\r", {}}, {"x", {13, 'x', 0}}}},
      {"Enter goes before earlier letters", {{"abc\r", {13, 'a', 'b', 'c', 0}}}},
      {"Enter goes before an arrow key", {{"\x1b[A", {}}, {"\r", {13, 0x1b, '[', 'A', 0}}}},
      {"partly polled then Enter", {{"ab", {'a'}}, {"\r", {13, 'b', 0}}}},
      {"high bytes are negative", {{"\x8d\xff\x8a", {-115, -1, -118, 0}}}},
      {"stray NUL is dropped", {{"a\0b"s, {'a', 'b', 0}}}},
  };
  for (const PollCase& c : cases) {
    KeyInput keys;
    std::vector<int> got, want;
    for (const Step& step : c.steps) {
      keys.feed(step.feed);
      for (int expected : step.polls) {
        want.push_back(expected);
        got.push_back(keys.poll());
      }
    }
    EXPECT_EQ(got, want) << c.name;
  }
}

// The board's type-ahead is fed and dropped: the second half of its line end is no Enter.
TEST(KeyInputPoll, DroppedKeysLeaveTheirLineEndBehind) {
  const std::vector<PollCase> cases = {
      {"CR then LF", {{"\r", {}}, {"\n", {0}}}},
      {"CR then NUL then CR", {{"ab\r", {}}, {"\0\r"s, {13, 0}}}},
      {"LF then LF", {{"\n", {}}, {"\n", {13, 0}}}},
  };
  for (const PollCase& c : cases) {
    KeyInput keys;
    keys.feed(c.steps[0].feed);
    keys.dropWaiting();
    EXPECT_EQ(keys.enterWaiting(), false) << c.name;
    std::vector<int> got;
    keys.feed(c.steps[1].feed);
    for (std::size_t i = 0; i < c.steps[1].polls.size(); ++i) got.push_back(keys.poll());
    EXPECT_EQ(got, c.steps[1].polls) << c.name;
  }
}

// Letters from a to z over and over hold no CR, LF or NUL that the queue would treat apart, and a
// result shifted by fewer than 26 places cannot match.
std::string flood(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  return bytes;
}

std::string drain(KeyInput& keys) {
  std::string rest;
  for (int8_t key = keys.poll(); key != 0; key = keys.poll())
    rest.push_back(static_cast<char>(key));
  return rest;
}

TEST(KeyInputPoll, FloodKeepsTheNewestBytesAndEveryEnter) {
  const std::string bytes = flood(10000);

  KeyInput floodThenEnter;
  floodThenEnter.feed(bytes);
  floodThenEnter.feed("\r");
  EXPECT_EQ(floodThenEnter.poll(), 13);
  EXPECT_EQ(drain(floodThenEnter), bytes.substr(bytes.size() - KeyInput::kMaxPending));

  KeyInput enterThenFlood;
  // The letters between them keep the CR and the LF from pairing, so they are two Enters. Both
  // come out first, though far more than kMaxPending letters came after the CR.
  enterThenFlood.feed("\r" + bytes + "\n" + bytes);
  EXPECT_EQ(enterThenFlood.poll(), 13);
  EXPECT_EQ(enterThenFlood.poll(), 13);
  EXPECT_EQ(drain(enterThenFlood), bytes.substr(bytes.size() - KeyInput::kMaxPending));
}

TEST(KeyInputConvert, OnlyCrAndLfBecomeEnter) {
  // Several values only resemble Enter: 141 is 13 + 128, 269 is 13 + 256, and -115 is the byte
  // 0x8D as a signed number. A comparison that masked bits or dropped the sign would take them for
  // it.
  const std::vector<std::pair<int16_t, int16_t>> cases = {
      {13, 13},     {10, 13},   {-13, -13}, {-10, -10}, {141, 141}, {138, 138}, {-115, -115},
      {-118, -118}, {269, 269}, {0, 0},     {27, 27},   {'a', 'a'}, {-1, -1},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(convertKey(key), code) << key;
}

TEST(KeyInputConvert, PolledHighBytesNeverConvertToEnter) {
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == '\r' || byte == '\n') continue;
    KeyInput keys;
    keys.feed(std::string(1, static_cast<char>(byte)));
    EXPECT_NE(convertKey(keys.poll()), 13) << byte;
  }
}

}  // namespace
}  // namespace gag
