// gag_bench: the micro-benchmarks, and two helpers for bench/measure.py:
//   gag_bench --make-jokes PATH BYTES [--crlf] [--utf8]   the joke files, the same kind of text the
//                                                micro-benchmarks time
//   gag_bench --frame-floor MS                   the least an animation frame can cost
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "fortune_text.h"

namespace {

// One frame's bytes written to standard output, then one ppoll on standard input for `ms`,
// over and over until Enter comes: what the door's animation asks of the kernel and nothing else,
// so that its CPU time shows what no door on this machine can go below.
int frameFloor(int ms) {
  static constexpr char kFrame[] = "\x1b[7;31H\x1b[1mSTARTiN'\x1b[0m  \x1b[1mAGAiN\x1b[0m\x1b[2;1H";
  sigset_t mask;
  sigemptyset(&mask);
  for (;;) {
    if (write(1, kFrame, sizeof kFrame - 1) < 0) return 1;
    pollfd input{0, POLLIN, 0};
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    if (ppoll(&input, 1, &pause, &mask) <= 0) continue;
    char bytes[256];
    const ssize_t got = read(0, bytes, sizeof bytes);
    // A cooked pty hands a CR over as LF.
    const auto size = static_cast<std::size_t>(got);
    if (got <= 0 || std::memchr(bytes, '\r', size) || std::memchr(bytes, '\n', size)) return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--frame-floor") == 0) {
    return frameFloor(std::atoi(argv[2]));
  }
  if (argc >= 4 && std::strcmp(argv[1], "--make-jokes") == 0) {
    bool crlf = false, utf8 = false;
    for (int i = 4; i < argc; ++i) {
      crlf = crlf || std::strcmp(argv[i], "--crlf") == 0;
      utf8 = utf8 || std::strcmp(argv[i], "--utf8") == 0;
    }
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0') {
      std::fprintf(stderr, "gag_bench: not a byte count: %s\n", argv[3]);
      return 2;
    }
    if (!gag::bench::writeFortuneFile(argv[2], bytes, 1, crlf, utf8)) {
      std::perror(argv[2]);
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
