/*
 * Turns the text of a joke memory into entries and back, and makes the caller key and path hash an
 * entry is found by. Parsing works front to back: each helper checks one field, cuts it and its
 * separator off the line and leaves the rest for the next, so the calls must follow the order in
 * which formatSeenFile writes the fields. The first fault drops the entries read so far and leaves
 * only a reason in `damage`.
 */
#include "host/seen_file.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace gag {
namespace {

constexpr std::string_view kVersionLine = "gagspinner seen 1\n";

// Reads one field up to `end` (a blank, a comma or the line's end) as a number in range.
template <typename Int>
bool takeNumber(std::string_view& line, char end, Int minimum, Int maximum, Int* out) {
  // If `end` is missing, the rest of the line is the field; a line short of fields then fails on
  // the next one, which is empty.
  const size_t stop = std::min(line.find(end), line.size());
  const std::string_view field = line.substr(0, stop);
  if (field.empty() || field.size() > 20 || field[0] == '+') return false;
  Int value{};
  const auto [at, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // A number followed by anything else, as in "12x", stops short of the field's end and is
  // refused, as is one too big for Int.
  if (error != std::errc() || at != field.data() + field.size()) return false;
  if (value < minimum || value > maximum) return false;
  *out = value;
  line.remove_prefix(std::min(stop + 1, line.size()));
  return true;
}

bool takeHash(std::string_view& line, uint64_t* out) {
  if (line.size() < 17 || line[16] != ' ') return false;
  for (char c : line.substr(0, 16)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  std::from_chars(line.data(), line.data() + 16, *out, 16);
  line.remove_prefix(17);
  return true;
}

// "LEN:CALLER HASH SIZE MODIFIED COUNT LASTRUN J1,J2,..." without its line end.
bool parseEntry(std::string_view line, SeenEntry* entry) {
  // The length comes first so that a name may hold blanks: "6:al bob " takes six bytes, then
  // insists on the blank.
  size_t length = 0;
  if (!takeNumber<size_t>(line, ':', 1, kMaxSeenCallerBytes, &length)) return false;
  if (line.size() < length + 1 || line[length] != ' ') return false;
  entry->caller.assign(line.substr(0, length));
  // A name must already be its own key: lookups compare keys, so "Bob" could never match "bob".
  if (seenCallerKey(entry->caller) != entry->caller) return false;
  line.remove_prefix(length + 1);
  SeenJokeFile& file = entry->file;
  if (!takeHash(line, &file.pathHash)) return false;
  if (!takeNumber<int64_t>(line, ' ', 0, INT64_MAX, &file.size)) return false;
  if (!takeNumber<int64_t>(line, ' ', INT64_MIN, INT64_MAX, &file.modified)) return false;
  if (!takeNumber<int>(line, ' ', 1, 32767, &file.count)) return false;
  if (!takeNumber<int64_t>(line, ' ', 0, INT64_MAX, &entry->lastRun)) return false;
  std::set<int> seen;
  while (!line.empty()) {
    int joke = 0;
    // Noted before the number is taken: "3," and "3" both leave the line empty, but only the
    // second had no comma.
    const bool last = line.find(',') == std::string_view::npos;
    if (!takeNumber<int>(line, ',', 1, file.count, &joke) || !seen.insert(joke).second) {
      return false;
    }
    entry->jokes.push_back(joke);
    if (last != line.empty()) return false;  // a trailing comma
  }
  return !entry->jokes.empty() && entry->jokes.size() <= kMaxSeenJokes;
}

}  // namespace

SeenParse parseSeenFile(std::string_view text) {
  SeenParse parse;
  if (text.empty()) return parse;
  // readSmallFile hands over at most one byte past this limit, just enough to be caught here.
  if (text.size() > kMaxSeenFileBytes) {
    parse.damage = "larger than " + std::to_string(kMaxSeenFileBytes) + " bytes";
    return parse;
  }
  if (!text.starts_with(kVersionLine)) {
    parse.damage = "not a joke memory file";
    return parse;
  }
  text.remove_prefix(kVersionLine.size());
  if (!text.empty() && !text.ends_with('\n')) {
    parse.damage = "cut short";
    return parse;
  }
  std::set<std::pair<std::string, uint64_t>> keys;
  for (size_t number = 2; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    SeenEntry entry;
    // Size and time stamp are left out of the pair, so a caller has at most one entry for a path
    // hash.
    if (!parseEntry(text.substr(0, end), &entry) ||
        !keys.emplace(entry.caller, entry.file.pathHash).second) {
      parse.entries.clear();
      parse.damage = "line " + std::to_string(number) + " is damaged";
      return parse;
    }
    parse.entries.push_back(std::move(entry));
    if (parse.entries.size() > kMaxSeenCallers) {
      parse.entries.clear();
      parse.damage = "more than " + std::to_string(kMaxSeenCallers) + " callers";
      return parse;
    }
    text.remove_prefix(end + 1);
  }
  return parse;
}

std::string formatSeenFile(const std::vector<SeenEntry>& entries) {
  std::string text(kVersionLine);
  char hash[17] = {};
  for (const SeenEntry& e : entries) {
    // to_chars writes no leading zeros: 0xab comes out as "ab" and gets 14 zeros in front below,
    // since takeHash wants exactly 16 digits.
    const auto [end, error] = std::to_chars(hash, hash + 16, e.file.pathHash, 16);
    const std::string digits(hash, end);
    text += std::to_string(e.caller.size()) + ":" + e.caller + " " +
            std::string(16 - digits.size(), '0') + digits + " " + std::to_string(e.file.size) +
            " " + std::to_string(e.file.modified) + " " + std::to_string(e.file.count) + " " +
            std::to_string(e.lastRun) + " ";
    for (size_t i = 0; i < e.jokes.size(); ++i) {
      if (i > 0) text += ',';
      text += std::to_string(e.jokes[i]);
    }
    text += '\n';
  }
  return text;
}

std::string seenCallerKey(std::string_view name) {
  const size_t first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  std::string key;
  for (char c : name.substr(0, kMaxSeenCallerBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    // This also keeps a newline in a name from splitting its entry's line.
    if (byte < 0x20 || byte == 0x7f) {
      key += '?';
    } else if (c >= 'A' && c <= 'Z') {
      key += static_cast<char>(c - 'A' + 'a');
    } else {
      key += c;
    }
  }
  // A name cut at the limit keeps no blank at its end, so the key reads back as itself.
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
  return key;
}

uint64_t seenPathHash(std::string_view path) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (char c : path) {
    // Without the cast, a signed char of 0x80 or more would spread its sign over the upper bits
    // and change the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

}  // namespace gag
