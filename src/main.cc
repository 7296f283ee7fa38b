// gagspinner: the door's command line, its host, and the door itself.
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "app/entry.h"
#include "host/dropfile_reader.h"
#include "host/posix/fatal_signals.h"
#include "host/posix/posix_host.h"
#include "host/posix/run_log.h"
#include "host/posix/surroundings.h"
#include "launch/dropfile.h"
#include "launch/message.h"
#include "launch/options.h"

namespace {

int runDoor(int argc, char** argv) {
  const gag::OptionsResult parsed = gag::parseOptions(argc, argv);
  const gag::HostOptions& options = parsed.options;
  gag::RunLog log(options.logPath, !options.dropFile.empty() && !options.local);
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

}  // namespace

// What escapes the run has already put the terminal back on its way out (the host's destructor);
// the sysop gets one line and a status that is not a run's.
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
