// gagspinner.exe: the door's command line, its Windows host, and the door itself.
#include <cstdio>
#include <vector>

#include "door/entry.h"
#include "host/dropfile_reader.h"
#include "host/windows/surroundings.h"
#include "host/windows/windows_host.h"
#include "launch/dropfile.h"
#include "launch/options.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const gag::OptionsResult parsed = gag::parseOptions(argc, argv);
  if (!parsed.error.empty()) return fail(parsed.error);
  const gag::HostOptions& options = parsed.options;
  if (options.help) return std::printf("%s", gag::usageText(argv[0]).c_str()) < 0;
  if (options.version) return std::printf("gagspinner %s\n", GAG_VERSION) < 0;
  // The run log and the recording are the POSIX host's so far; said rather than ignored.
  if (!options.logPath.empty()) return fail("gagspinner: --log is not available on Windows yet");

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
  gag::WindowsHost host(setup.setup);
  return host.run([&](gag::HostServices& h) {
    return gag::runGagSpinner(h, static_cast<int>(doorArgv.size()), doorArgv.data());
  });
}
