#include "wire/cursor_report.h"

#include <cstddef>

namespace gag {
namespace {

// A report is at most "ESC [ ? 5 digits ; 5 digits R"; anything longer is not one.
constexpr std::size_t kLongestReport = 16;
constexpr int kLargestNumber = 99999;

enum class Match { kNone, kPartial, kWhole };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` from `at` starts with a report; on a whole one, its numbers and length.
Match matchReport(const std::string& text, std::size_t at, CursorReport* report,
                  std::size_t* length) {
  std::size_t i = at + 1;
  if (i == text.size()) return Match::kPartial;
  if (text[i++] != '[') return Match::kNone;
  if (i < text.size() && text[i] == '?') ++i;  // the DEC private form some terminals give
  int numbers[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    const std::size_t first = i;
    while (i < text.size() && isDigit(text[i])) {
      numbers[n] = numbers[n] * 10 + (text[i++] - '0');
      if (numbers[n] > kLargestNumber) return Match::kNone;
    }
    if (i == text.size()) return Match::kPartial;
    if (i == first) return Match::kNone;
    if (text[i++] != (n == 0 ? ';' : 'R')) return Match::kNone;
  }
  if (numbers[0] < 1 || numbers[1] < 1) return Match::kNone;
  *report = CursorReport{numbers[0], numbers[1]};
  *length = i - at;
  return Match::kWhole;
}

}  // namespace

std::size_t CursorReportScanner::scan(std::string& data) {
  if (reports_.size() >= wanted_) return std::string::npos;
  data.insert(0, held_);
  held_.clear();
  std::size_t firstAt = std::string::npos;
  for (std::size_t at = data.find('\x1b'); at != std::string::npos; at = data.find('\x1b', at)) {
    CursorReport found;
    std::size_t length = 0;
    const Match match = matchReport(data, at, &found, &length);
    if (match == Match::kWhole) {
      if (reports_.empty()) firstAt = at;
      reports_.push_back(found);
      data.erase(at, length);
      if (reports_.size() >= wanted_) break;
      continue;
    }
    if (match == Match::kPartial && data.size() - at < kLongestReport) {
      held_ = data.substr(at);
      data.erase(at);
      break;
    }
    ++at;
  }
  return firstAt;
}

std::string CursorReportScanner::release() {
  std::string held;
  held.swap(held_);
  return held;
}

}  // namespace gag
