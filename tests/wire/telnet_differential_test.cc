// The door's telnet codec against libtelnet: the same caller bytes, in one
// read and in single-byte reads, must give the same data, the same answers
// and the same window and terminal-type reports. libtelnet's own RFC 1143
// table is the reference for the negotiation.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "telnet_oracle.h"
#include "test_support.h"

namespace gag::test {
namespace {

constexpr int kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kNop = 241,
              kSe = 240;
constexpr int kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31, kCompress2 = 86;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

std::vector<std::string_view> singleBytes(std::string_view stream) {
  std::vector<std::string_view> reads;
  for (std::size_t i = 0; i < stream.size(); ++i) reads.push_back(stream.substr(i, 1));
  return reads;
}

// Empty when both codecs agree on `stream`, else what differs.
std::string difference(bool start, bool ask, std::string_view stream) {
  for (const auto& reads : {std::vector<std::string_view>{stream}, singleBytes(stream)}) {
    const TelnetOutcome ours = runDoorCodec(start, ask, reads);
    const TelnetOutcome theirs = runLibtelnet(start, ask, reads);
    if (theirs.offCommonGround) return "";
    const char* split = reads.size() == 1 ? " (one read)" : " (byte by byte)";
    if (ours.data != theirs.data) {
      return std::string("data") + split + ": " + printable(ours.data) + " vs " +
             printable(theirs.data);
    }
    if (ours.sent != theirs.sent) {
      return std::string("answers") + split + ": " + printable(ours.sent) + " vs " +
             printable(theirs.sent);
    }
    if (ours.window != theirs.window) return std::string("window") + split;
    if (ours.terminalType != theirs.terminalType) {
      return std::string("terminal type") + split + ": " + ours.terminalType + " vs " +
             theirs.terminalType;
    }
  }
  return "";
}

TEST(TelnetDifferential, AgreesWithLibtelnetOnWhatClientsSend) {
  const std::string agree = bytes({kIac, kDo, kEcho, kIac, kDo, kSga, kIac, kWill, kSga});
  const std::string reports = bytes({kIac, kWill, kNaws, kIac, kWill, kTtype, kIac, kSb, kNaws, 0,
                                     80, 0, 24, kIac, kSe, kIac, kSb, kTtype, 0}) +
                              "XTERM-256COLOR" + bytes({kIac, kSe});
  const std::vector<std::string> streams = {
      "plain text\r\n",
      std::string("a\r\0b\r\nc\n\xff\xff\x8d", 11),
      agree + "k" + agree + bytes({kIac, kDont, kEcho, kIac, kDont, kEcho}) + "x",
      bytes({kIac, kWont, kSga, kIac, kWill, kSga, kIac, kWont, kSga, kIac, kDo, 0, kIac, kDo, 0}),
      reports + "y",
      bytes({kIac, kWont, kNaws, kIac, kWont, kTtype}) + "z",
      bytes({kIac, kWill, kTtype, kIac, kWont, kTtype, kIac, kWill, kTtype}),
      bytes({kIac, kSb, kNaws, 0, kIac, kIac, 0, 24, kIac, kSe}),
      bytes({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kNop}) + "after",
      bytes({kIac, kSb, kTtype, 0}) + "VT100" + bytes({kIac, kSb, kNaws, 1, 2, 3, 4, kIac, kSe}),
      bytes({kIac, kSb, kIac, kSe, 'q', kIac, kSe}) + "r",
      bytes({kIac, kSb, kTtype, 0}) + std::string(100, 'L') + bytes({kIac, kSe}),
      bytes({kIac, kSe, kIac, 0, kIac, 200, kIac}),
  };
  for (bool start : {false, true}) {
    for (bool ask : {false, true}) {
      for (const std::string& stream : streams) {
        EXPECT_EQ(difference(start, ask, stream), "")
            << "start " << start << ", ask " << ask << ": " << printable(stream);
      }
    }
  }
}

TEST(TelnetDifferential, AgreesWithLibtelnetOnRandomNegotiation) {
  // Streams drawn mostly from the bytes that matter to telnet, so commands,
  // options and subnegotiations meet in every order. Seeded: a failure repeats.
  const unsigned char alphabet[] = {kIac,  kIac, kIac,   kDo,   kDont, kWill, kWont, kSb, kSe, kNop,
                                    kEcho, kSga, kTtype, kNaws, 0,     1,     13,    10,  'a', 200};
  std::mt19937 random(20261222);
  int compared = 0;
  for (int run = 0; run < 3000; ++run) {
    std::string stream(std::uniform_int_distribution<std::size_t>(1, 48)(random), '\0');
    for (char& c : stream) {
      c = static_cast<char>(
          alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof alphabet - 1)(random)]);
    }
    const bool start = (run & 1) != 0, ask = (run & 2) != 0;
    const std::string diff = difference(start, ask, stream);
    ASSERT_EQ(diff, "") << "run " << run << ", start " << start << ", ask " << ask << ": "
                        << printable(stream);
    ++compared;
  }
  EXPECT_EQ(compared, 3000);
}

TEST(TelnetDifferential, CompressionMarkerIsWhereTheyPartOnPurpose) {
  // libtelnet starts inflating after a client's marker, so the rest reaches
  // it as zlib garbage; the door never agreed to compression and reads on.
  const std::string stream =
      "a" + bytes({kIac, kSb, kCompress2, kIac, kSe}) + "bc" + bytes({kIac, kDo, kEcho});
  EXPECT_TRUE(runLibtelnet(true, false, {stream}).offCommonGround);
  const TelnetOutcome ours = runDoorCodec(true, false, {stream});
  EXPECT_EQ(ours.data, "abc");
  EXPECT_EQ(ours.sent, bytes({kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kDo, kSga}));
}

}  // namespace
}  // namespace gag::test
