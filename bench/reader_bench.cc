// How fast the joke file goes by: the reader alone, the reader behind the
// real host's handle table, and the door's selection loop over a host that
// costs nothing. Each reports pieces per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fortune_text.h"
#include "host/posix/posix_host.h"
#include "host/text_reader.h"
#include "door/joke_file.h"
#include "door/door_state.h"
#include "null_host.h"

namespace gag::bench {
namespace {

// Big enough that a pass takes milliseconds, small enough to stay in the page cache.
constexpr std::size_t kFileBytes = 16 << 20;

// The generated files, made on first use and removed when the program ends.
class JokeFiles {
 public:
  static const JokeFiles& get() {
    static const JokeFiles files;
    return files;
  }
  /// The file with LF line ends, or with CR LF ones.
  const std::string& path(bool crlf) const { return crlf ? crlf_ : lf_; }

 private:
  JokeFiles() {
    char pattern[] = "/tmp/gag-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    dir_ = pattern;
    lf_ = dir_ + "/lf.txt";
    crlf_ = dir_ + "/crlf.txt";
    if (!writeFortuneFile(lf_, kFileBytes, 7, false) ||
        !writeFortuneFile(crlf_, kFileBytes, 7, true)) {
      std::abort();
    }
  }
  ~JokeFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string dir_, lf_, crlf_;
};

void reportPieces(benchmark::State& state, int64_t pieces) {
  state.counters["pieces/s"] =
      benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kFileBytes));
}

// TextReader::readLine with the door's buffer size, file opened anew each pass.
void BM_TextReaderReadLine(benchmark::State& state) {
  const std::string& path = JokeFiles::get().path(state.range(0) != 0);
  char buffer[kLineBufferSize];
  int64_t pieces = 0;
  for (auto _ : state) {
    auto reader = TextReader::open(path.c_str());
    while (reader->readLine(buffer, kLineBufferSize) != nullptr) ++pieces;
    benchmark::DoNotOptimize(buffer);
  }
  reportPieces(state, pieces);
}
BENCHMARK(BM_TextReaderReadLine)->ArgName("crlf")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// TextReader::skipToSeparator over the whole file, as the door passes over the lines around the
// joke and counts the jokes (no marks: every pass reads the file).
void BM_TextReaderSkipToEnd(benchmark::State& state) {
  const std::string& path = JokeFiles::get().path(false);
  char buffer[kLineBufferSize];
  int64_t separators = 0;
  for (auto _ : state) {
    auto reader = TextReader::open(path.c_str());
    separators += reader->skipToSeparator(buffer, kLineBufferSize, INT32_MAX, true);
    benchmark::DoNotOptimize(buffer);
  }
  state.counters["separators/s"] =
      benchmark::Counter(static_cast<double>(separators), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_TextReaderSkipToEnd)->Unit(benchmark::kMillisecond);

// The same through PosixHost::hostOpenText / hostReadLine, as the door reads it.
void BM_PosixHostReadLine(benchmark::State& state) {
  const std::string& path = JokeFiles::get().path(false);
  DoorSetup setup;
  // A caller who is there and types nothing: the host looks at its input while it reads.
  int callerIn[2];
  if (pipe2(callerIn, O_CLOEXEC) != 0) std::abort();
  setup.inFd = callerIn[0];
  setup.outFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int inFd = setup.inFd, outFd = setup.outFd;
  int64_t pieces = 0;
  {
    PosixHost host(setup);
    char buffer[kLineBufferSize];
    for (auto _ : state) {
      const TextHandle file = host.hostOpenText(path.c_str(), "r");
      while (host.hostReadLine(buffer, kLineBufferSize, file) != nullptr) ++pieces;
      host.hostCloseText(file);
      benchmark::DoNotOptimize(buffer);
    }
  }
  close(inFd);
  close(callerIn[1]);
  close(outFd);
  reportPieces(state, pieces);
}
BENCHMARK(BM_PosixHostReadLine)->Unit(benchmark::kMillisecond);

// readChosenJoke over pieces served from memory: the door's own cost per piece, the first
// joke shown (for nothing) and the rest read to the end.
void BM_ReadChosenJoke(benchmark::State& state) {
  std::vector<std::string> pieces;
  {
    auto reader = TextReader::open(JokeFiles::get().path(false).c_str());
    char buffer[kLineBufferSize];
    while (reader->readLine(buffer, kLineBufferSize) != nullptr) pieces.emplace_back(buffer);
  }
  NullHost host(pieces);
  pieces.clear();
  int64_t total = 0;
  for (auto _ : state) {
    DoorState run;
    run.targetJoke = 1;
    run.jokeStream = host.hostOpenText("", "r");
    readChosenJoke(host, run);
    benchmark::DoNotOptimize(run.displayRow);
    total += static_cast<int64_t>(host.pieceCount());
  }
  reportPieces(state, total);
}
BENCHMARK(BM_ReadChosenJoke)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gag::bench
