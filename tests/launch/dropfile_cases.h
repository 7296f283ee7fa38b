// The drop-file table tests' shared shape: one file as a board left it, and the
// fields (or the one line of refusal) that parsing it must give. Each format's cases
// instantiate DropFileParse in the test file of its group.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "drop_file_text.h"
#include "launch/dropfile.h"

namespace gag::test {

// What a case expects of the parsed file; the fields left empty are not checked.
struct Expected {
  DropFormat format;
  int commType;
  int handle;
  std::optional<int> minutesLeft;
  std::optional<std::string> caller = std::nullopt;
  std::optional<std::optional<int>> node = std::nullopt;
  std::string nodeFrom = {};  // a part of where the node came from, or why there is none
  std::optional<std::optional<bool>> ansi = std::nullopt;
  std::optional<std::optional<int>> pageLength = std::nullopt;

  Expected withCaller(std::string name, std::optional<int> number) && {
    caller = std::move(name);
    node = number;
    return std::move(*this);
  }
  Expected withNode(std::optional<int> number, std::string from) && {
    node = number;
    nodeFrom = std::move(from);
    return std::move(*this);
  }
  Expected withScreen(std::optional<bool> isAnsi, std::optional<int> rows) && {
    ansi = isAnsi;
    pageLength = rows;
    return std::move(*this);
  }
};

// A file that gives no node.
inline constexpr std::optional<int> kNoNode = std::nullopt;

inline Expected door32Expect(int commType, int handle, std::optional<int> minutes = 45) {
  return {DropFormat::kDoor32, commType, handle, minutes};
}

inline Expected doorSysExpect(int commType, int handle, std::optional<int> minutes = 45) {
  return {DropFormat::kDoorSys, commType, handle, minutes};
}

// The formats that cannot name a socket: the door runs on standard input and output.
inline Expected onStdio(DropFormat format, int commType, std::optional<int> minutes) {
  return {format, commType, -1, minutes};
}

// One file as a board left it: the name it has on disk (the formats known by name are
// told by it), its bytes, and the fields or the one line of refusal it must give.
struct DropCase {
  const char* name;
  std::string fileName;
  std::string content;
  std::optional<Expected> expected;
  std::string error;  // Checked when `expected` is empty.
  DropContext context = {};  // What the files beside it tell.
};

// The case with an EXITINFO.BBS written beside it, as Synchronet writes one with DORINFOx.DEF.
inline DropCase besideExitinfo(DropCase c) {
  c.context.exitinfoWrittenWith = true;
  return c;
}

inline void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

inline DropCase good(const char* name, std::string content, Expected expected,
                     std::string fileName = "door32.sys") {
  return {name, std::move(fileName), std::move(content), std::move(expected), ""};
}

inline DropCase bad(const char* name, std::string content, std::string error,
                    std::string fileName = "door32.sys") {
  return {name, std::move(fileName), std::move(content), std::nullopt, std::move(error)};
}

class DropFileParse : public ::testing::TestWithParam<DropCase> {};

}  // namespace gag::test
