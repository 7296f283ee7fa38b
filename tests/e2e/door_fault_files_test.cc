// Broken files a sysop may leave for the real binary: joke files it must
// still get through to the animation with flat memory, and drop files it must
// refuse with one clear line before it draws anything.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "door_process.h"
#include "drop_file_text.h"

namespace gag::test {
namespace {

constexpr size_t kTenMiB = 10 * 1024 * 1024;
// How much more a run may hold at its peak for a 10 MiB line than for a tiny file.
constexpr long kFlatMemoryKb = 2 * 1024;

std::string frameOnRow(int row) { return "\x1b[" + std::to_string(row) + ";31H"; }

// The first fade step of a joke piece as a socket caller gets it: the line's own newline as
// CR LF, then the cursor parked.
std::string firstStep(const std::string& piece) {
  std::string seen = piece;
  if (seen.ends_with("\n")) seen.replace(seen.size() - 1, 1, "\r\n");
  return "\x1b[1m\x1b[1;30m" + seen + kPark;
}

std::string allHighBytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0xff; ++b) bytes += static_cast<char>(b);
  return bytes;
}

struct JokeFileCase {
  const char* name;
  // Not a regular file: a FIFO nobody writes to (blocks in open and read), a device that never
  // ends, a socket; each reads as a file that is not there.
  enum { kFile, kMissing, kDirectory, kFifo, kDevice, kSocket } kind;
  std::string content;
  int frameRow;                    // where the animation must appear
  std::vector<std::string> shown;  // pieces drawn, in order
  std::string error;               // on stderr, or empty for none at all
  bool tenMiB = false;             // held to the memory of the small files
};

// A Unix socket bound at `path`.
UniqueFd boundUnixSocket(const std::filesystem::path& path) {
  UniqueFd fd(checked(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket"));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  checked(bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), "bind");
  return fd;
}

std::vector<JokeFileCase> jokeFileCases() {
  const std::string tenMiBLine = std::string(kTenMiB, 'x') + "\n";
  return {
      {"missing", JokeFileCase::kMissing, "", 3, {}, "No such file or directory"},
      {"a directory", JokeFileCase::kDirectory, "", 3, {}, "Is a directory"},
      {"a FIFO", JokeFileCase::kFifo, "", 3, {}, "not a regular file"},
      {"/dev/zero", JokeFileCase::kDevice, "", 3, {}, "not a regular file"},
      {"a socket", JokeFileCase::kSocket, "", 3, {}, "not a regular file"},
      {"empty", JokeFileCase::kFile, "", 3, {}, ""},
      {"only separators", JokeFileCase::kFile, "_____\n_____\n_____\n", 4, {}, ""},
      // A piece ends at its NUL, as a C string does; the next line comes next.
      {"NUL bytes",
       JokeFileCase::kFile,
       std::string("_____\nab\0cd\nef\n", 15),
       6,
       {firstStep("ab"), firstStep("ef\n")},
       ""},
      {"CR LF line ends",
       JokeFileCase::kFile,
       "heading\r\n_____\r\nLine one\r\nLine two\r\n",
       6,
       {firstStep("Line one\n"), firstStep("Line two\n")},
       ""},
      // 137971 pieces of 76 bytes: those on rows 2 to 22 are drawn, the animation takes the
      // last row of the 24 a socket caller who tells no size is taken to have.
      {"one 10 MiB line as the joke",
       JokeFileCase::kFile,
       "_____\n" + tenMiBLine,
       24,
       {firstStep(std::string(76, 'x'))},
       "",
       true},
      {"one 10 MiB line before the joke",
       JokeFileCase::kFile,
       tenMiBLine + "_____\nshort\n",
       5,
       {firstStep("short\n")},
       "",
       true},
      {"no final newline",
       JokeFileCase::kFile,
       "_____\nLast line",
       5,
       {firstStep("Last line")},
       ""},
      {"bytes 0x80 to 0xFF",
       JokeFileCase::kFile,
       "_____\n" + allHighBytes() + "\n",
       6,
       {firstStep(allHighBytes().substr(0, 76)), firstStep(allHighBytes().substr(76) + "\n")},
       ""},
  };
}

TEST(DoorFaultFilesTest, BrokenJokeFileStillGetsToTheAnimationWithFlatMemory) {
  const std::vector<JokeFileCase> cases = jokeFileCases();
  struct Outcome {
    bool animated = false;
    std::optional<DoorExit> end;
    std::string output;
    std::string errors;
    Ms took{0};
    long peakKb = -1;  // once the animation runs, the file has been read through
  };
  std::vector<Outcome> outcomes(cases.size());
  runInParallel(cases.size(), static_cast<unsigned>(cases.size()), [&](size_t i) {
    const JokeFileCase& c = cases[i];
    const TempDir dir;
    if (c.kind == JokeFileCase::kFile) dir.write("zrb-joke.txt", c.content);
    const std::filesystem::path joke = dir.path() / "zrb-joke.txt";
    if (c.kind == JokeFileCase::kDirectory) std::filesystem::create_directory(joke);
    if (c.kind == JokeFileCase::kFifo) checked(mkfifo(joke.c_str(), 0600), "mkfifo");
    if (c.kind == JokeFileCase::kDevice) std::filesystem::create_symlink("/dev/zero", joke);
    UniqueFd listener;
    if (c.kind == JokeFileCase::kSocket) listener = boundUnixSocket(joke);
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"1", "0", "5"};
    auto door = DoorProcess::onSocketPair(s);
    Outcome& o = outcomes[i];
    o.animated = door->readUntil(frameOnRow(c.frameRow), Ms{30000});
    o.took = std::chrono::duration_cast<Ms>(Clock::now() - door->startedAt());
    o.peakKb = door->peakRssKb();
    door->send("\r");
    o.end = door->waitExit();
    o.output = door->output();
    o.errors = door->stderrText();
  });

  long smallPeak = 0, bigPeak = 0;
  Ms slowest{0};
  for (size_t i = 0; i < cases.size(); ++i) {
    const JokeFileCase& c = cases[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(o.animated) << "no animation on row " << c.frameRow << " in "
                            << printable(lastBytes(o.output, 300));
    ASSERT_TRUE(o.end) << "did not end on Enter";
    EXPECT_EQ(o.end->code, 0);
    EXPECT_EQ(o.end->signal, 0);
    EXPECT_EQ(missingInOrder(o.output, c.shown), "");
    if (c.shown.empty()) {
      EXPECT_EQ(countOf(o.output, "\x1b[1m\x1b[1;30m"), 0) << "a joke line drawn";
    }
    EXPECT_EQ(countOf(o.output, "\r\r"), 0) << "a CR of the file reached the caller";
    if (c.error.empty()) {
      EXPECT_EQ(o.errors, "");
    } else {
      EXPECT_EQ(o.errors, "gagspinner: cannot read the joke file zrb-joke.txt: " + c.error + "\n");
    }
    ASSERT_GT(o.peakKb, 0);
    long& peak = c.tenMiB ? bigPeak : smallPeak;
    peak = std::max(peak, o.peakKb);
    slowest = std::max(slowest, o.took);
  }
  EXPECT_LT(bigPeak, smallPeak + kFlatMemoryKb) << "a long line is held in memory";
  std::printf(
      "[ figures  ] joke files: %zu cases, peak RSS %ld KiB (small files) vs %ld KiB "
      "(10 MiB line), slowest to the animation %lld ms\n",
      cases.size(), smallPeak, bigPeak, static_cast<long long>(slowest.count()));
}

struct DropFileCase {
  const char* name;
  enum { kFile, kMissing, kFifo } kind;
  std::string content;
  std::string says;  // part of the one line on stderr
};

TEST(DoorFaultFilesTest, BrokenDropFileIsRefusedInOneLineBeforeAnythingIsDrawn) {
  const std::string door32 = door32For(0, 0);
  const DropFileCase cases[] = {
      {"missing", DropFileCase::kMissing, "", "cannot be read: No such file or directory"},
      {"empty", DropFileCase::kFile, "", "is empty"},
      {"truncated", DropFileCase::kFile, door32.substr(0, door32.find("Jane")), "cut short"},
      {"binary", DropFileCase::kFile, std::string("\x7f\x45LF\x02\x01\x01\0\0\0\0", 11),
       "binary data"},
      {"huge", DropFileCase::kFile, door32 + std::string(1024 * 1024, 'x'), "too large"},
      {"handle that is not a socket", DropFileCase::kFile, door32For(2, 9),
       "descriptor 9 is not a connected stream socket"},
      {"a FIFO in its place", DropFileCase::kFifo, "", "is not a regular file"},
  };
  for (const DropFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    dir.write("zrb-joke.txt", "_____\nA joke.\n");
    const std::string path = (dir.path() / "door32.sys").string();
    if (c.kind == DropFileCase::kFile) dir.write("door32.sys", c.content);
    if (c.kind == DropFileCase::kFifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = {"-D", path, "1", "0", "5"};
    s.stderrApart = true;
    auto door = DoorProcess::onPty(s);
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 2);
    const std::string& err = door->stderrText();
    EXPECT_TRUE(err.starts_with("gagspinner: drop file " + path) ||
                err.starts_with("gagspinner: the drop file"))
        << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(countOf(err, "\n"), 1) << err;
    EXPECT_TRUE(err.ends_with("\n")) << err;
    EXPECT_EQ(printable(door->output()), "");
    EXPECT_EQ(termiosDifference(door->initialTerminalSettings(), door->terminalSettings()), "");
  }
}

// No time left is no time: the option and the drop file follow one rule. 0 ends the run
// before anything is drawn, with the time-up notice and exit status 0; a negative or
// garbled time is refused like any bad option or drop file.
struct TimeLeftCase {
  const char* name;
  std::vector<std::string> option;  // --time-limit and its value, or nothing
  std::string dropFile;             // door32.sys or door.sys content, or nothing
  std::string dropName = "door32.sys";
  int exitCode = 0;
  std::string says = "";  // part of the error line when refused
};

TEST(DoorFaultFilesTest, NoTimeLeftEndsAtOnceAndABadTimeIsRefused) {
  const TimeLeftCase cases[] = {
      {"option 0", {"--time-limit", "0"}, ""},
      {"option 0 beats the drop file", {"--time-limit=0"}, door32For(0, 0, 60)},
      {"DOOR32.SYS 0 minutes", {}, door32For(0, 0, 0)},
      {"WWIV DOOR32.SYS 0 seconds", {}, kWwivDoor32.text({{9, "0"}})},
      {"DOOR.SYS 0 minutes", {}, kWwivDoorSys.text({{18, "0"}, {19, "0"}}), "door.sys"},
      {"option negative", {"--time-limit", "-1"}, "", "door32.sys", 2, "--time-limit needs"},
      {"option garbled", {"--time-limit", "1m"}, "", "door32.sys", 2, "--time-limit needs"},
      {"DOOR32.SYS negative", {}, door32For(0, 0, -1), "door32.sys", 2, "line 9 (time left)"},
      {"DOOR32.SYS garbled", {}, kWwivDoor32.text({{9, "lots"}}), "door32.sys", 2, "line 9 (time left)"},
      {"DOOR.SYS garbled", {}, kWwivDoorSys.text({{18, "x"}, {19, "-3"}}), "door.sys", 2, "line 19"},
  };
  for (const TimeLeftCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    dir.write("zrb-joke.txt", "_____\nA joke.\n");
    DoorSpawn s;
    s.workDir = dir.path();
    s.args = c.option;
    if (!c.dropFile.empty()) {
      s.args.push_back("-D");
      s.args.push_back(dir.write(c.dropName, c.dropFile).string());
    }
    for (const char* number : {"1", "0", "5"}) s.args.emplace_back(number);
    s.stderrApart = true;
    auto door = DoorProcess::onPty(s);
    const auto end = door->waitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, c.exitCode);
    EXPECT_EQ(door->output().find("Gag-spinner"), std::string::npos) << "the banner was drawn";
    EXPECT_EQ(door->output().find("A joke."), std::string::npos) << "the joke was drawn";
    if (c.exitCode == 0) {
      EXPECT_NE(door->output().find("time is up"), std::string::npos) << printable(door->output());
      EXPECT_EQ(door->stderrText(), "");
    } else {
      EXPECT_EQ(printable(door->output()), "");
      EXPECT_NE(door->stderrText().find(c.says), std::string::npos) << door->stderrText();
    }
    EXPECT_EQ(termiosDifference(door->initialTerminalSettings(), door->terminalSettings()), "");
  }
}

}  // namespace
}  // namespace gag::test
