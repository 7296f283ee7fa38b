#include "host/asciicast.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gag {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0. Overlong forms,
// surrogates and code points past U+10FFFF are refused, as a strict JSON reader refuses them.
size_t utf8SequenceLength(std::string_view s) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = at(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (s.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xbf) return 0;
  }
  return length;
}

}  // namespace

std::string jsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const size_t length = utf8SequenceLength(text.substr(i));
      if (length == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += static_cast<char>(byte);
    }
    ++i;
  }
  return out;
}

std::string asciicastHeader(int64_t unixTime) {
  return "{\"version\": 2, \"width\": 80, \"height\": 25, \"timestamp\": " +
         std::to_string(unixTime) + ", \"env\": {\"TERM\": \"ansi\"}}\n";
}

std::string asciicastEvent(int64_t millis, std::string_view text) {
  const int64_t at = std::max<int64_t>(millis, 0);
  char time[32];
  std::snprintf(time, sizeof time, "%lld.%03lld", static_cast<long long>(at / 1000),
                static_cast<long long>(at % 1000));
  return std::string("[") + time + ", \"o\", \"" + jsonEscape(text) + "\"]\n";
}

std::unique_ptr<SessionRecorder> SessionRecorder::open(const std::string& path, int64_t unixTime,
                                                       int64_t startMillis, std::string* error) {
  // Not blocking on open: a FIFO nobody reads must not hold the door before it starts.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(fd, startMillis));
  recorder->writeLine(asciicastHeader(unixTime));
  if (recorder->fd_ < 0) {
    if (error != nullptr) *error = "cannot write to it";
    return nullptr;
  }
  return recorder;
}

SessionRecorder::SessionRecorder(int fd, int64_t startMillis)
    : fd_(fd), startMillis_(startMillis) {}

SessionRecorder::~SessionRecorder() {
  if (fd_ >= 0) ::close(fd_);
}

void SessionRecorder::take(std::string_view doorBytes) { encoder_.append(doorBytes); }

void SessionRecorder::flush(int64_t nowMillis) {
  if (encoder_.pending().empty()) return;
  writeLine(asciicastEvent(nowMillis - startMillis_, encoder_.pending()));
  encoder_.clear();
}

void SessionRecorder::writeLine(const std::string& line) {
  // A line goes out in one write wherever the system takes it whole, so a run that is cut
  // short leaves the file ending between events.
  size_t done = 0;
  while (fd_ >= 0 && done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      ::close(fd_);
      fd_ = -1;
    }
  }
}

}  // namespace gag
