// gagspinner: the door's command line, its host, and the door itself.
#include <cstdio>
#include <exception>
#include <new>
#include <vector>

#include "app/entry.h"
#include "host/posix/dropfile_reader.h"
#include "host/posix/fatal_signals.h"
#include "host/posix/posix_host.h"
#include "host/posix/surroundings.h"
#include "launch/dropfile.h"
#include "launch/message.h"
#include "launch/options.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 2;
}

int runDoor(int argc, char** argv) {
  const gag::OptionsResult parsed = gag::parseOptions(argc, argv);
  if (!parsed.error.empty()) return fail(parsed.error);
  const gag::HostOptions& options = parsed.options;
  if (options.help) return std::printf("%s", gag::usageText(argv[0]).c_str()) < 0;
  if (options.version) return std::printf("gagspinner %s\n", GAG_VERSION) < 0;

  std::optional<gag::DropFile> drop;
  if (!options.dropFile.empty()) {
    gag::DropFileResult read = gag::readDropFile(options.dropFile);
    if (!read.error.empty()) return fail(read.error);
    drop = read.drop;
  }
  const gag::DoorSetupResult setup = gag::decideSetup(options, drop, gag::probeSurroundings());
  if (!setup.error.empty()) return fail(setup.error);

  std::vector<const char*> doorArgv;
  for (const auto& arg : options.doorArgs) doorArgv.push_back(arg.c_str());
  gag::PosixHost host(setup.setup);
  return host.run([&](gag::HostServices& h) {
    return gag::runGagSpinner(h, static_cast<int>(doorArgv.size()), doorArgv.data());
  });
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
