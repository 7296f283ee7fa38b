#include "wire/ascii_run.h"

#include <gtest/gtest.h>

#include <string>

namespace gag {
namespace {

// Every stopping byte at every place of a 20-byte run (either side of both eight-byte words),
// among bytes that look like it to a careless word test: the same low bits with the high bit
// set, and the bytes just below and above.
TEST(AsciiRunTest, StopsAtTheFirstByteThatIsNotPassedOn) {
  const struct {
    char stop;
    bool stopsAsciiRun;
  } stops[] = {{'\x80', true}, {'\xff', true}, {'\x8a', true}, {'\n', false}, {'\f', false}};
  const std::string fillers[] = {std::string(20, 'a'), std::string(20, '\x0b'),
                                 std::string(20, '\x0d'), std::string(20, '\x09'),
                                 std::string(20, '\x7f'), std::string(20, '\0')};
  for (const std::string& filler : fillers) {
    EXPECT_EQ(asciiRun(filler), filler.size());
    EXPECT_EQ(asciiRunToBreak(filler), filler.size());
    for (const auto& s : stops) {
      for (std::size_t at = 0; at < filler.size(); ++at) {
        std::string bytes = filler;
        bytes[at] = s.stop;
        // A second stop further on must not be the one found.
        if (at + 3 < bytes.size()) bytes[at + 3] = '\x80';
        const std::string what =
            "stop " + std::to_string(static_cast<unsigned char>(s.stop)) + " at " +
            std::to_string(at) + " in " + std::to_string(static_cast<int>(filler[0]));
        EXPECT_EQ(asciiRunToBreak(bytes), at) << what;
        EXPECT_EQ(asciiRun(bytes), s.stopsAsciiRun ? at : (at + 3 < bytes.size() ? at + 3 : 20))
            << what;
      }
    }
  }
  EXPECT_EQ(asciiRun(""), 0u);
  EXPECT_EQ(asciiRunToBreak(""), 0u);
}

}  // namespace
}  // namespace gag
