#include "host/session_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "wire/asciicast.h"

namespace gag {
namespace {

// A file in memory that takes `room` bytes more and then stalls, or fails with `error`.
struct MemoryFile {
  std::string bytes;
  std::size_t room = std::string::npos;
  std::string error;  // what a write past the room says; empty: it stalls
  bool regular = true;
  int64_t lastWaitMs = -1;
};

class FakeRecordFile : public RecordFile {
 public:
  explicit FakeRecordFile(MemoryFile& file) : file_(file) {}
  Written write(std::string_view bytes, int64_t waitMs) override {
    file_.lastWaitMs = waitMs;
    const std::size_t count = std::min(bytes.size(), file_.room);
    file_.bytes.append(bytes.substr(0, count));
    if (file_.room != std::string::npos) file_.room -= count;
    return {count, count < bytes.size() ? file_.error : std::string()};
  }
  bool isRegular() const override { return file_.regular; }
  bool cutTo(int64_t size) override {
    file_.bytes.resize(static_cast<std::size_t>(size));
    return true;
  }

 private:
  MemoryFile& file_;
};

std::unique_ptr<SessionRecorder> recorderOn(MemoryFile& file, int64_t startMs = 5000,
                                            int rows = 25) {
  std::string error;
  auto recorder = SessionRecorder::open(std::make_unique<FakeRecordFile>(file), 836697600,
                                        startMs, &error, rows);
  EXPECT_NE(recorder, nullptr) << error;
  return recorder;
}

TEST(SessionRecorder, WritesOneEventPerFlushAsAUtf8TerminalGetsIt) {
  MemoryFile file;
  auto recorder = recorderOn(file);
  recorder->take("\x0c\x1b[0;44m");
  recorder->take("\xdb\n");
  recorder->take("x\r");
  recorder->flush(5250);
  recorder->flush(5300);  // nothing taken since: no event
  recorder->take("\nA");  // pairs with the CR of the previous event
  recorder->flush(6000, 6400);
  EXPECT_EQ(file.lastWaitMs, 400) << "the wait is what is left until the deadline";
  EXPECT_EQ(file.bytes, asciicastHeader(836697600) +
                            "[0.250, \"o\", \"\\u001b[H\\u001b[2J\\u001b[0;44m\xe2\x96\x88"
                            "\\u000d\\u000ax\\u000d\"]\n"
                            "[1.000, \"o\", \"\\u000aA\"]\n");
}

TEST(SessionRecorder, ResizeRewritesTheHeaderOnlyBeforeTheFirstEventOfARegularFile) {
  MemoryFile file;
  auto recorder = recorderOn(file, 0);
  recorder->resize(40);
  EXPECT_EQ(file.bytes, asciicastHeader(836697600, 40));
  recorder->resize(40, "XTERM");  // the client named its terminal after its window
  EXPECT_EQ(file.bytes, asciicastHeader(836697600, 40, "xterm"));
  recorder->resize(40);
  EXPECT_EQ(file.bytes, asciicastHeader(836697600, 40));
  recorder->take("A");
  recorder->flush(10);
  recorder->resize(12);  // too late: a player has the first screen already
  EXPECT_EQ(file.bytes, asciicastHeader(836697600, 40) + asciicastEvent(10, "A"));

  MemoryFile fifo;
  fifo.regular = false;  // its reader has the header already
  auto onFifo = recorderOn(fifo, 0);
  onFifo->resize(40);
  EXPECT_EQ(fifo.bytes, asciicastHeader(836697600, 25));
}

// A write that stops short stops the recording; a regular file keeps only whole events.
TEST(SessionRecorder, AShortWriteStopsTheRecordingAtItsLastWholeEvent) {
  struct Case {
    const char* name;
    std::string error;
    bool regular;
    std::string reason;
  };
  const Case cases[] = {
      {"full disk", "No space left on device", true, "No space left on device"},
      {"stalled reader", "", true, "its reader stopped reading"},
      {"stalled FIFO", "", false, "its reader stopped reading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file;
    file.error = c.error;
    file.regular = c.regular;
    auto recorder = recorderOn(file, 0);
    recorder->take("first");
    recorder->flush(10);
    const std::string whole = file.bytes;
    file.room = 5;  // the next event is cut after 5 bytes
    recorder->take("second");
    recorder->flush(20);
    EXPECT_EQ(recorder->stopReason(), c.reason);
    EXPECT_EQ(file.bytes, c.regular ? whole : whole + asciicastEvent(20, "second").substr(0, 5));
    recorder->take("third");  // nothing more is written once it stopped
    recorder->flush(30);
    EXPECT_EQ(file.bytes.size(), c.regular ? whole.size() : whole.size() + 5);
  }
}

TEST(SessionRecorder, OpenFailsWhenTheHeaderCannotBeWritten) {
  MemoryFile file;
  file.room = 3;
  file.error = "File too large";
  std::string error;
  EXPECT_EQ(SessionRecorder::open(std::make_unique<FakeRecordFile>(file), 0, 0, &error), nullptr);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(file.bytes, "") << "a cut header is no recording";
}

}  // namespace
}  // namespace gag
