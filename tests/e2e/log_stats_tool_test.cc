// gagspinner-jokes stats on logs that are not what the door writes: what it
// shows stays text, what it holds stays small, and what it cannot read it
// says at once. Rotated logs compressed by logrotate are read as they are.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "jokes_tool_run.h"
#include "temp_dir.h"

namespace gag::test {
namespace {

const std::string kRun = "2026-12-22T20:41:05Z node=3 caller=\"Zorro\" joke=2/3 end=enter\n";

// `text` as `name`.gz in `dir`, by Debian's gzip as logrotate makes it.
fs::path gzipped(const TempDir& dir, const std::string& name, const std::string& text) {
  const fs::path plain = dir.write(name, text);
  EXPECT_EQ(std::system(("gzip -f " + plain.string()).c_str()), 0);
  return plain.string() + ".gz";
}

TEST(StatsTool, WhatALogHoldsIsShownAsTextReadInBoundsOrRefusedAtOnce) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const TempDir&)> logs;  // the files given to stats
    int code;
    std::string out;  // in what stats prints
    std::string err;  // stats' whole standard error
  };
  constexpr long kAddressSpace = 256L << 20;
  const Case cases[] = {
      {"controls in the time and end fields",
       [](const TempDir& d) {
         return std::vector<std::string>{
             d.write("door.log", kRun +
                                     "2026-12-22T20:41:05Z node=3 caller=- joke=- "
                                     "end=\x1b]2;HACKED\x07\n"
                                     "\x1b[2J12-22T20:41:05Z node=3 caller=- joke=- end=enter\n")
                 .string()};
       },
       0, "How the runs ended: enter 1, ?]2;HACKED? 1\n", ""},
      {"1 GiB without a line end",
       [](const TempDir& d) {
         const fs::path log = d.write("door.log", kRun);
         fs::resize_file(log, 1L << 30);  // NULs after the run's line, sparse
         return std::vector<std::string>{log.string()};
       },
       0, "1 line is longer than 8192 bytes", ""},
      {"a device", [](const TempDir&) { return std::vector<std::string>{"/dev/zero"}; }, 2, "",
       "gagspinner-jokes: /dev/zero: not a regular file (the door reads only regular files)\n"},
      {"a FIFO nobody writes",
       [](const TempDir& d) {
         EXPECT_EQ(mkfifo((d.path() / "door.fifo").c_str(), 0600), 0);
         return std::vector<std::string>{(d.path() / "door.fifo").string()};
       },
       2, "",
       "gagspinner-jokes: door.fifo: not a regular file (the door reads only regular files)\n"},
      {"100000 ways of ending",
       [](const TempDir& d) {
         std::string log;
         for (int i = 0; i < 100000; ++i) {
           log += "2026-12-22T20:41:05Z node=3 caller=- joke=- end=e" + std::to_string(i) + "\n";
         }
         return std::vector<std::string>{d.write("door.log", log).string()};
       },
       0, ", other 99968\n", ""},
      {"a log and its rotated, compressed ones",
       [](const TempDir& d) {
         return std::vector<std::string>{d.write("door.log", kRun).string(),
                                         gzipped(d, "door.log.1", kRun + kRun).string(),
                                         gzipped(d, "door.log.2", kRun).string()};
       },
       0, "4 runs, ", ""},
      {"a compressed log cut short",
       [](const TempDir& d) {
         std::string many;
         for (int i = 0; i < 2000; ++i) many += kRun;
         const fs::path gz = gzipped(d, "door.log.1", many);
         fs::resize_file(gz, fs::file_size(gz) / 2);
         return std::vector<std::string>{gz.string()};
       },
       2, " runs, ", "gagspinner-jokes: door.log.1.gz: the compressed log is cut short\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    std::vector<std::string> args = {"stats"};
    for (std::string log : c.logs(dir)) {
      if (log.starts_with(dir.path().string() + "/")) log = log.substr(dir.path().string().size() + 1);
      args.push_back(log);
    }
    // A sanitizer's shadow memory does not fit an address-space limit: there the limit is off.
    std::vector<std::pair<int, long>> limits;
    if (!GAG_SANITIZED) limits.emplace_back(RLIMIT_AS, kAddressSpace);
    const ToolRun run = runTool(args, dir.path(), {}, limits);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "a control reached the terminal";
    EXPECT_LT(run.out.size(), 4096u);
  }
}

}  // namespace
}  // namespace gag::test
