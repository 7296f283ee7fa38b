// What a telnet caller sends is anyone's bytes. The codec must strip the
// protocol the same way however the bytes are split into reads, never hand on
// more than it got, and KeyInput must turn the result into a bounded queue of
// keys with every Enter first.
//
// Input: byte 0 says whether start() runs first (bit 0) and seeds the read
// sizes (bits 1-7); the rest is the byte stream from the network.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "door/host_services.h"
#include "wire/key_input.h"
#include "wire/telnet_codec.h"

namespace {

struct Side {
  std::string sent;
  gag::TelnetCodec codec{[this](std::string_view bytes) { sent.append(bytes); }};
  gag::KeyInput keys;
};

std::vector<int8_t> drain(gag::KeyInput& keys) {
  std::vector<int8_t> polled;
  while (true) {
    const bool enter = keys.enterWaiting();
    const int8_t key = keys.poll();
    FUZZ_CHECK(enter == (key == gag::kEnterKey));
    if (key == 0) break;
    polled.push_back(key);
    FUZZ_CHECK(polled.size() <= 1u << 20);  // a queue that never empties
  }
  return polled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool start = (data[0] & 1) != 0;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The stream in reads of the fuzzer's choosing, keys fed after each read.
  Side split;
  if (start) split.codec.start();
  std::string splitData;
  ChunkSizes sizes(static_cast<uint8_t>(data[0] >> 1) * 2654435761u + 1,
                   16);  // reads of 0-15 bytes
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t length = std::min(sizes.next(), stream.size() - at);
    std::string got;
    split.codec.receive(stream.substr(at, length), got);
    split.keys.feed(got);
    splitData += got;
    at += length;
  }

  // The stream in one read.
  Side whole;
  if (start) whole.codec.start();
  std::string wholeData;
  whole.codec.receive(stream, wholeData);
  whole.keys.feed(wholeData);

  FUZZ_CHECK(splitData == wholeData);
  FUZZ_CHECK(split.sent == whole.sent);
  FUZZ_CHECK(wholeData.size() <= stream.size());
  if (stream.find('\xff') == std::string_view::npos) FUZZ_CHECK(wholeData == stream);

  // Every Enter comes first, then at most kMaxPending other keys, none of
  // them a line end or NUL.
  const std::vector<int8_t> keys = drain(split.keys);
  FUZZ_CHECK(keys == drain(whole.keys));
  const auto enters = static_cast<std::size_t>(
      std::find_if(keys.begin(), keys.end(), [](int8_t k) { return k != gag::kEnterKey; }) -
      keys.begin());
  FUZZ_CHECK(enters <=
             static_cast<std::size_t>(std::count_if(wholeData.begin(), wholeData.end(), [](char c) {
               return c == '\r' || c == '\n';
             })));
  FUZZ_CHECK(keys.size() - enters <= gag::KeyInput::kMaxPending);
  for (std::size_t i = enters; i < keys.size(); ++i) {
    FUZZ_CHECK(keys[i] != gag::kEnterKey && keys[i] != '\n' && keys[i] != 0);
  }

  // What the door sends comes out of a client's parser as it went in.
  std::string wire;
  gag::TelnetCodec sender([&wire](std::string_view bytes) { wire.append(bytes); });
  sender.send(stream);
  FUZZ_CHECK(wire.size() == stream.size() + static_cast<std::size_t>(
                                                std::count(stream.begin(), stream.end(), '\xff')));
  Side client;
  std::string echoed;
  client.codec.receive(wire, echoed);
  FUZZ_CHECK(echoed == stream);
  FUZZ_CHECK(client.sent.empty());
  return 0;
}
