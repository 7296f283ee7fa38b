// The door's telnet codec against libtelnet on anyone's bytes: the same
// stream, in reads of the fuzzer's choosing, must give the same data handed
// on, the same answers and the same window and terminal-type reports from
// both. Where libtelnet goes where the door's codec does not on purpose
// (inflating after a COMPRESS2 marker, giving up a subnegotiation past its
// 16 KiB buffer), the run is not compared.
//
// Input: byte 0 says whether start() runs first (bit 0), whether it asks for
// the window size and terminal type (bit 1), and seeds the read sizes (bits
// 2-7); the rest is the byte stream from the network.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "telnet_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool start = (data[0] & 1) != 0;
  const bool ask = (data[0] & 2) != 0;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string_view> reads;
  ChunkSizes sizes(static_cast<uint8_t>(data[0] >> 2) * 2654435761u + 1, 16);
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t length = std::min(sizes.next(), stream.size() - at);
    reads.push_back(stream.substr(at, length));
    at += length;
  }

  for (const auto& split : {std::vector<std::string_view>{stream}, reads}) {
    const gag::test::TelnetOutcome ours = gag::test::runDoorCodec(start, ask, split);
    const gag::test::TelnetOutcome theirs = gag::test::runLibtelnet(start, ask, split);
    if (theirs.offCommonGround) return 0;
    FUZZ_CHECK(ours.data == theirs.data);
    FUZZ_CHECK(ours.sent == theirs.sent);
    FUZZ_CHECK(ours.window == theirs.window);
    FUZZ_CHECK(ours.terminalType == theirs.terminalType);
  }
  return 0;
}
