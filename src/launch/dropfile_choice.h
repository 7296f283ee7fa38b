// Which drop file in a board's folder is this run's. A board writes a door's
// files just before it starts the door and seldom removes those other doors
// left, so the newest is the run's; the format table only orders files
// written together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "launch/dropfile.h"

namespace gag {

/// Files written this close together (in seconds) are one start's: a board writes all of a
/// door's files at once.
inline constexpr std::int64_t kWrittenTogetherSeconds = 10;

/// A drop file older than this (in seconds) is said to be stale.
inline constexpr std::int64_t kStaleDropFileSeconds = 24 * 60 * 60;

/// The file a folder gives, and why.
struct DropFileChoice {
  std::size_t index = 0;  ///< Into the files given.
  std::string why;        ///< In words, for --explain.
};

/// Whether `a` and `b` were written together, within kWrittenTogetherSeconds.
bool writtenTogether(const DropFileSeen& a, const DropFileSeen& b);

/// The run's file of `files` (not empty): of those written together with the newest, the
/// format the table prefers, then the newer, then the first by name.
DropFileChoice chooseDropFile(std::span<const DropFileSeen> files);

/// What the sysop should hear of `files[chosen]`, without the "gagspinner: " prefix: older than
/// a day, or not written with the newest file beside it.
std::vector<std::string> staleDropFileWarnings(std::span<const DropFileSeen> files,
                                               std::size_t chosen);

/// An age as the sysop reads it: "4 s", "3 min", "2 h 5 min", "3 days"; "dated ahead" below 0.
std::string ageInWords(std::int64_t seconds);

}  // namespace gag
