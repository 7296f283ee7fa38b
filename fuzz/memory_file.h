// One in-memory file for a whole fuzzing run, rewritten for each input, so the
// joke-file targets read their input through a real descriptor as the host does.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "fuzz_check.h"

/// Replaces the run's in-memory file with `bytes` and gives a path that opens it.
inline std::string rewriteMemoryFile(std::string_view bytes) {
  static const int fd = memfd_create("joke-fuzz", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(ftruncate(fd, 0) == 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    FUZZ_CHECK(wrote > 0);
    done += static_cast<std::size_t>(wrote);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}
