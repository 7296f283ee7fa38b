// gagspinner: the door's command line, its host, and the door itself.
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "door/entry.h"
#include "host/dropfile_reader.h"
#include "host/posix/fatal_signals.h"
#include "host/posix/posix_host.h"
#include "host/posix/surroundings.h"
#include "host/posix/sysop_log.h"
#include "launch/dropfile.h"
#include "launch/options.h"
#include "launch/sysop_message.h"

namespace {

int runLogged(const gag::OptionsResult& parsed, gag::SysopLog& log, char** argv) {
  const gag::HostOptions& options = parsed.options;
  if (!parsed.error.empty()) return log.refuse(parsed.error);
  if (options.help) return std::printf("%s", gag::usageText(argv[0]).c_str()) < 0;
  if (options.version) return std::printf("gagspinner %s\n", GAG_VERSION) < 0;

  std::optional<gag::DropFile> drop;
  if (!options.dropFile.empty()) {
    gag::DropFileResult read = gag::readDropFile(options.dropFile);
    if (!read.error.empty()) return log.refuse(read.error);
    drop = read.drop;
    log.setDropFile(*drop);
  }
  const gag::DoorSetupResult setup = gag::decideSetup(options, drop, gag::probeSurroundings());
  if (!setup.error.empty()) return log.refuse(setup.error);
  log.setChannel(setup.setup.inFd, setup.setup.outFd, setup.setup.board || setup.setup.socket);

  std::vector<const char*> doorArgv;
  for (const auto& arg : options.doorArgs) doorArgv.push_back(arg.c_str());
  gag::RunSummary summary;
  std::optional<gag::EndReason> reason;
  int status = 0;
  {
    gag::PosixHost host(setup.setup, &log);
    status = host.run([&](gag::HostServices& h) {
      return gag::runGagSpinner(h, static_cast<int>(doorArgv.size()), doorArgv.data(), &summary);
    });
    reason = host.endReason();
  }  // the terminal is the sysop's again
  log.releaseHeld();
  log.finish(status == 2 ? gag::RunEnd::kRefused : gag::runEndFor(reason, summary.jokeNumber > 0),
             summary.jokeNumber, summary.jokeCount);
  return status;
}

// A run that fails on its own account: the host has put the terminal back on the way out, and
// the sysop's line goes where the run log sends every other.
int failRun(gag::SysopLog& log, const std::string& why) {
  log.report(why);
  log.releaseHeld();
  return gag::kFailedRunStatus;
}

int runDoor(int argc, char** argv) {
  const gag::OptionsResult parsed = gag::parseOptions(argc, argv);
  gag::SysopLog log(parsed.options.logPath,
                  !parsed.options.dropFile.empty() && !parsed.options.local);
  try {
    return runLogged(parsed, log, argv);
  } catch (const std::bad_alloc&) {
    return failRun(log, "out of memory");
  } catch (const std::exception& e) {
    return failRun(log, std::string("internal error: ") + e.what());
  }
}

}  // namespace

// What fails before the run log exists, or in it, gets standard error.
int main(int argc, char** argv) {
  gag::installFatalHandlers();
  try {
    return runDoor(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s\n", gag::sysopMessage("out of memory").c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n",
                 gag::sysopMessage(std::string("internal error: ") + e.what()).c_str());
  }
  return gag::kFailedRunStatus;
}
