#include "launch/dropfile_choice.h"

#include <algorithm>
#include <tuple>

#include "launch/dropfile_formats.h"

namespace gag {
namespace {

std::size_t tablePlace(DropFormat format) {
  return static_cast<std::size_t>(&dropFormatRow(format) - dropFormats().data());
}

std::int64_t gap(const DropFileSeen& a, const DropFileSeen& b) {
  return a.ageSeconds > b.ageSeconds ? a.ageSeconds - b.ageSeconds : b.ageSeconds - a.ageSeconds;
}

std::size_t newestOf(std::span<const DropFileSeen> files) {
  std::size_t newest = 0;
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i].ageSeconds < files[newest].ageSeconds) newest = i;
  }
  return newest;
}

}  // namespace

bool writtenTogether(const DropFileSeen& a, const DropFileSeen& b) {
  return gap(a, b) <= kWrittenTogetherSeconds;
}

DropFileChoice chooseDropFile(std::span<const DropFileSeen> files) {
  DropFileChoice choice;
  if (files.empty()) return choice;
  const DropFileSeen& newest = files[newestOf(files)];
  std::size_t together = 0;
  bool first = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!writtenTogether(files[i], newest)) continue;
    ++together;
    const DropFileSeen& f = files[i];
    const DropFileSeen& best = files[choice.index];
    const auto key = [](const DropFileSeen& s) {
      return std::tuple(tablePlace(s.format), s.ageSeconds);
    };
    if (first || key(f) < key(best) || (key(f) == key(best) && f.name < best.name)) {
      choice.index = i;
      first = false;
    }
  }
  if (files.size() == 1) {
    choice.why = "the only drop file there";
  } else if (together == 1) {
    choice.why = "the newest: the board writes the door's file just before it starts it";
  } else {
    choice.why = "the newest, with " + std::to_string(together - 1) +
                 (together == 2 ? " other" : " others") + " written together; " +
                 std::string(dropFormatName(files[choice.index].format)) +
                 " comes first of those";
  }
  return choice;
}

std::vector<std::string> staleDropFileWarnings(std::span<const DropFileSeen> files,
                                               std::size_t chosen) {
  std::vector<std::string> warnings;
  if (chosen >= files.size()) return warnings;
  const DropFileSeen& file = files[chosen];
  const DropFileSeen& newest = files[newestOf(files)];
  if (!writtenTogether(file, newest) && newest.ageSeconds < file.ageSeconds) {
    warnings.push_back("drop file " + file.name + " is " +
                       ageInWords(file.ageSeconds - newest.ageSeconds) + " older than " +
                       newest.name +
                       " beside it: the board may have written that one for this run");
  }
  if (file.ageSeconds > kStaleDropFileSeconds) {
    warnings.push_back("drop file " + file.name + " was written " + ageInWords(file.ageSeconds) +
                       " ago: boards write it as they start the door, so it may be an "
                       "earlier call's");
  }
  return warnings;
}

std::string ageInWords(std::int64_t seconds) {
  if (seconds < 0) return "dated ahead";
  if (seconds < 60) return std::to_string(seconds) + " s";
  const std::int64_t minutes = seconds / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  const std::int64_t hours = minutes / 60;
  if (hours < 48) {
    return std::to_string(hours) + " h" +
           (minutes % 60 != 0 ? " " + std::to_string(minutes % 60) + " min" : "");
  }
  return std::to_string(hours / 24) + " days";
}

}  // namespace gag
