#include "host/door_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "door/entry.h"
#include "host/dropfile_reader.h"
#include "host/explain.h"
#include "host/run_plan.h"
#include "host/seen_memory.h"
#include "launch/dropfile.h"
#include "launch/options.h"
#include "launch/response_file.h"
#include "launch/sysop_message.h"
#include "wire/log_text.h"

namespace gag {
namespace {

// The log line of a run the host did not run gets the same budget as any run's end.
EndBudget budgetWithoutHost(Platform& platform) {
  StopClock& clock = platform.stopClock();
  return EndBudget(clock, clock.nowMs() + kEndBudgetMs);
}

int refuse(SysopReport& report, Platform& platform, std::string_view why) {
  EndBudget budget = budgetWithoutHost(platform);
  return report.refuse(why, budget);
}

int runReported(const OptionsResult& parsed, SysopReport& report, Platform& platform,
                const char* program, const char* version) {
  const HostOptions& options = parsed.options;
  if (options.explain) {
    const DryRun dry = explainRun(parsed, platform.probeSurroundings(), &platform.stopClock());
    // The dry run names what the drop file, the options and the files say: shown on the
    // sysop's terminal by the log line's rule, so none of it acts as a control there.
    const std::string shown = plainText(dry.text);
    return std::fputs(shown.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 2 : dry.status;
  }
  if (!parsed.error.empty()) return refuse(report, platform, parsed.error);
  if (options.help) return std::printf("%s", usageText(program).c_str()) < 0;
  if (options.version) return std::printf("gagspinner %s\n", version) < 0;
  if (!parsed.notice.empty()) report.report(parsed.notice);
  for (const std::string& warning : parsed.warnings) report.report(warning);
  if (options.node) report.setNodeOption(*options.node);

  DropFileResult read;
  if (!options.dropFile.empty()) {
    read = readDropFile(options.dropFile);
    if (!read.error.empty()) return refuse(report, platform, read.error);
    report.setDropFile(*read.drop);
    for (const std::string& warning : read.warnings) report.report(warning);
  }
  Surroundings around = platform.probeSurroundings();
  if (options.connect) {
    std::string why;
    around.connectedFd = platform.connectToBoard(*options.connect, why);
    if (around.connectedFd < 0) {
      return refuse(report, platform,
                    sysopMessage("cannot connect to " + options.connect->text() + ": " + why));
    }
  }
  const RunPlan plan = planRun(options, read, around);
  if (plan.logTaken) report.dropLog();
  if (!plan.error.empty()) return refuse(report, platform, plan.error);
  const DoorSetup& setup = plan.setup;
  report.sink().setChannel(setup);
  if (setup.plainText) report.setPlainText();
  // A connection the door dialled leads to the board, not to the caller.
  if (setup.channelFrom == ChannelFrom::kConnect) {
    report.setBoardAddress(!setup.peerAddress.empty() ? setup.peerAddress
                                                      : options.connect->text());
  } else {
    report.setCallerAddress(setup.peerAddress);
  }
  for (const std::string& warning : setup.warnings) report.report(warning);

  std::vector<const char*> doorArgv;
  for (const auto& arg : options.doorArgs) doorArgv.push_back(arg.c_str());
  SeenMemory seen(platform.seenStore(), setup.seenPath, setup.seenCaller, setup.seenKeep);
  RunSummary summary;
  int status = 0;
  {
    std::unique_ptr<PacedHost> host = platform.openHost(setup, report);
    host->setSeenMemory(&seen);
    const auto door = [&](HostServices& h) {
      return runGagSpinner(h, static_cast<int>(doorArgv.size()), doorArgv.data(), &summary);
    };
    // The caller's memory and the run's line are written while the host still answers for its
    // end: its stops and its end budget bound them as they bound the last writes to the caller.
    // The memory goes first, so that what went wrong with it is in the line.
    const auto atEnd = [&](EndBudget& budget) {
      seen.remember(summary.jokeNumber, budget, report);
      report.setTerminal(host->terminalType());
      // A joke drawn from a file that could not be read was never shown: the line says none.
      report.finish(runEndFor(host->endReason(), summary.jokeNumber > 0),
                    summary.jokeFileRead ? summary.jokeNumber : 0, summary.jokeCount, budget);
    };
    status = host->run(door, atEnd);
  }  // the terminal is the sysop's again
  report.releaseHeld();
  if (status == 2) {
    EndBudget budget = budgetWithoutHost(platform);
    report.finish(RunEnd::kRefused, 0, 0, budget);
  }
  return status;
}

// A run that fails on its own account: the host has put the terminal back on the way out, and
// the sysop's line goes where every other went.
int failRun(SysopReport& report, const std::string& why) {
  report.report(why);
  report.releaseHeld();
  return kFailedRunStatus;
}

// A response file as the sysop left it; only a regular file, so a FIFO cannot hold the door.
// It is only read, never written: a link to it (a shared set of options) is followed.
std::optional<std::string> readResponseFile(const std::string& path, std::string& error) {
  std::string why;
  std::optional<std::string> text = readSmallFile(path, kMaxResponseFileBytes, &why, true);
  if (!text) error = why.empty() ? std::strerror(ENOENT) : why;
  return text;
}

int runWithSink(int argc, const char* const* argv, Platform& platform, const char* version) {
  const OptionsResult parsed = parseOptions(argc, argv, readResponseFile);
  const std::unique_ptr<SysopSink> sink =
      platform.openSysopSink(!parsed.options.dropFile.empty() && !parsed.options.local);
  SysopReport report(*sink, parsed.options.logPath);
  try {
    return runReported(parsed, report, platform, argc > 0 ? argv[0] : "gagspinner", version);
  } catch (const std::bad_alloc&) {
    return failRun(report, "out of memory");
  } catch (const std::exception& e) {
    return failRun(report, std::string("internal error: ") + e.what());
  }
}

}  // namespace

// What fails before the sysop's sink exists, or in it, gets standard error.
int runDoorProgram(int argc, const char* const* argv, Platform& platform, const char* version) {
  try {
    return runWithSink(argc, argv, platform, version);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s\n", sysopMessage("out of memory").c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", sysopMessage(std::string("internal error: ") + e.what()).c_str());
  }
  return kFailedRunStatus;
}

}  // namespace gag
