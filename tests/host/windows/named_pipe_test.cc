// --log and --record given a named pipe, under wine or Windows: a reader who
// stops reading holds the door no longer than the wait it was given, and one
// who reads gets the bytes whole.
#include <gtest/gtest.h>

#include <string>

#include "host/windows/record_file.h"
#include "host/windows/stop_clock.h"
#include "host/windows/sysop_log.h"

namespace gag::test {
namespace {

// A hang guard only: without a bound the write would block for good.
constexpr ULONGLONG kGuardMs = 20000;

// The server's end of a named pipe that takes 4 KiB before its writer must wait.
struct Pipe {
  std::string path;
  HANDLE server = INVALID_HANDLE_VALUE;
  explicit Pipe(const char* name) {
    path = "\\\\.\\pipe\\gagspinner-test-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    server = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                              4096, 4096, 0, nullptr);
  }
  ~Pipe() {
    if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
  }
  std::string read(std::size_t size) const {
    std::string got(size, '\0');
    std::size_t done = 0;
    DWORD n = 0;
    while (done < size &&
           ReadFile(server, got.data() + done, static_cast<DWORD>(size - done), &n, nullptr) &&
           n > 0) {
      done += n;
    }
    got.resize(done);
    return got;
  }
};

TEST(NamedPipe, PathsThatNameOne) {
  struct Case {
    const char* path;
    bool pipe;
  };
  for (const Case& c : {Case{"\\\\.\\pipe\\gaglog", true}, Case{"//./PIPE/gaglog", true},
                        Case{"\\\\server\\Pipe\\gaglog", true}, Case{"\\\\.\\pipe\\", false},
                        Case{"\\\\server\\share\\pipe\\x", false}, Case{"C:\\pipe\\x", false},
                        Case{"\\\\\\pipe\\x", false}, Case{"pipe", false}}) {
    EXPECT_EQ(isNamedPipePath(c.path), c.pipe) << c.path;
  }
}

TEST(NamedPipe, LogLineWaitsForAStalledReaderOnlyWhileTheBudgetLasts) {
  ConsoleStopClock clock;
  WindowsSysopLog sink;
  std::string error;
  {
    Pipe pipe("log-read");
    ASSERT_NE(pipe.server, INVALID_HANDLE_VALUE);
    const std::string line = "2026-12-26T04:02:44Z node=1 caller=\"Jane\" joke=1/1 end=enter\n";
    EndBudget budget(clock, clock.nowMs() + 2000);
    EXPECT_TRUE(sink.appendLine(pipe.path, line, budget, &error)) << error;
    EXPECT_EQ(pipe.read(line.size()), line);
  }
  Pipe pipe("log-stalled");
  ASSERT_NE(pipe.server, INVALID_HANDLE_VALUE);
  const ULONGLONG start = GetTickCount64();
  EndBudget budget(clock, clock.nowMs() + 300);
  EXPECT_FALSE(sink.appendLine(pipe.path, std::string(64 * 1024, 'x'), budget, &error));
  EXPECT_LT(GetTickCount64() - start, kGuardMs);
  EXPECT_EQ(error, "its reader stopped reading");
}

TEST(NamedPipe, RecordingWaitsForAStalledReaderOnlyAsLongAsItMay) {
  Pipe pipe("record");
  ASSERT_NE(pipe.server, INVALID_HANDLE_VALUE);
  std::string error;
  auto file = createRecordFile(pipe.path, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_FALSE(file->isRegular());
  const std::string header = "{\"version\": 2, \"width\": 80, \"height\": 25}\n";
  auto wrote = file->write(header, 2000);
  EXPECT_EQ(wrote.count, header.size()) << wrote.error;
  EXPECT_EQ(pipe.read(header.size()), header);

  const ULONGLONG start = GetTickCount64();
  wrote = file->write(std::string(64 * 1024, 'x'), 300);
  EXPECT_LT(GetTickCount64() - start, kGuardMs);
  EXPECT_LT(wrote.count, 64u * 1024) << "a reader who reads nothing took it all";
  EXPECT_EQ(wrote.error, "") << "a stall, not a failure";
  file.reset();  // the write still going on is cancelled
}

}  // namespace
}  // namespace gag::test
