#include "launch/dropfile_fields.h"

#include <algorithm>
#include <utility>

#include "launch/sysop_message.h"
#include "wire/log_text.h"
#include "wire/whole_number.h"

namespace gag {

std::string_view DropInput::line(std::size_t number) const {
  // Zero is refused before the subtraction, which would otherwise wrap around. Past the end the
  // answer is empty text, so a parser may ask for an optional line without checking the count.
  return number >= 1 && number <= lines.size() ? lines[number - 1] : std::string_view();
}

std::string_view fileNameOf(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

DropFileResult dropFileFailure(std::string_view path, std::string_view message) {
  DropFileResult result;
  result.error = sysopMessage("drop file " + std::string(path) + ": " + std::string(message));
  return result;
}

DropFileResult dropFileParsed(DropFile drop) {
  DropFileResult result;
  result.drop = std::move(drop);
  return result;
}

DropFileResult cutShort(const DropInput& input, std::string_view name, std::size_t needed) {
  return dropFileFailure(input.path, std::string(name) +
                                         " is cut short: " + std::to_string(input.lines.size()) +
                                         " lines, at least " + std::to_string(needed) + " needed");
}

DropFileResult minutesOrRefusal(const DropInput& input, std::size_t number, DropFile drop) {
  drop.minutesLeft = timeLeft(input.line(number), 1);
  if (!drop.minutesLeft) {
    return dropFileFailure(input.path, "line " + std::to_string(number) +
                                           " (minutes left) must be a whole number, 0 or more, "
                                           "not " +
                                           quoted(input.line(number)));
  }
  return dropFileParsed(std::move(drop));
}

void nodeFromLine(const DropInput& input, std::size_t number, DropFile& drop,
                  std::string_view shortNote) {
  const std::string where = "line " + std::to_string(number);
  if (input.lines.size() < number) {
    // Said as what the file lacks: a line number that is not there would send the sysop
    // looking for it.
    drop.nodeFrom = "this file has no node line";
    if (!shortNote.empty()) drop.nodeFrom += " (" + std::string(shortNote) + ")";
    return;
  }
  drop.node = parseWholeNumber(input.line(number), 0);
  drop.nodeFrom = drop.node ? where : where + " is " + quoted(input.line(number)) + ", not a node";
}

std::optional<bool> flag(std::string_view text, std::initializer_list<std::string_view> yes,
                         std::initializer_list<std::string_view> no) {
  // Just the field is folded to upper case, so the words in `yes` and `no` must be given in upper
  // case or they never match.
  const std::string word = upperAscii(text);
  for (std::string_view y : yes) {
    if (word == y) return true;
  }
  for (std::string_view n : no) {
    if (word == n) return false;
  }
  return std::nullopt;
}

std::string upperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string_view trimBlanks(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::vector<std::string_view> dropLines(std::string_view content) {
  // Without a ^Z, find gives npos and substr keeps the whole text.
  content = content.substr(0, content.find('\x1a'));
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    // A last line without LF ends at the text's size; `start` then lands one past it and the loop
    // stops.
    const std::size_t end = std::min(content.find('\n', start), content.size());
    lines.push_back(trimBlanks(content.substr(start, end - start)));
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// By the log line's rule: C1 controls and bidirectional ones as well as C0, never a cut letter.
std::string quoted(std::string_view text) { return "'" + logFieldText(text, 40) + "'"; }

std::optional<int> timeLeft(std::string_view text, int unitsPerMinute, bool fraction) {
  bool partOfAUnit = false;
  if (const auto dot = text.find('.'); fraction && dot != std::string_view::npos) {
    const std::string_view digits = text.substr(dot + 1);
    if (!isDigits(digits)) return std::nullopt;
    // ".00" adds nothing, while ".5" counts as one more unit.
    partOfAUnit = digits.find_first_not_of('0') != std::string_view::npos;
    text = text.substr(0, dot);
  }
  const std::optional<int> value = parseWholeNumber(text, 0);
  if (!value) {
    // A count too large for a number is still a count: the cap.
    return isDigits(text) ? std::optional<int>(kMaxMinutesLeft) : std::nullopt;
  }
  // The sum is made in long long so that the extra unit can't overflow an int. With 60 units a
  // minute, "60.5" becomes 61 units: 1 whole minute and a remainder, so 2 minutes.
  const long long units = static_cast<long long>(*value) + (partOfAUnit ? 1 : 0);
  const long long minutes = units / unitsPerMinute + (units % unitsPerMinute != 0 ? 1 : 0);
  return static_cast<int>(std::min<long long>(minutes, kMaxMinutesLeft));
}

}  // namespace gag
