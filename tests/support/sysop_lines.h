// A sysop's sink for host tests: it keeps every line it is given, and routes nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/end_budget.h"
#include "host/sysop_report.h"

namespace gag {

/// Keeps what the sysop is told, in order, in `lines`.
class ListSink : public SysopSink {
 public:
  void setChannel(const DoorSetup&) override {}
  void deliver(const std::string& line) override { lines.push_back(line); }
  void releaseHeld() override {}
  bool appendLine(const std::string&, std::string_view, EndBudget&, std::string*) override {
    return true;
  }
  std::vector<std::string> lines;
};

}  // namespace gag
