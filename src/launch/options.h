// The host's own command line: its options, before and between the door's three
// numbers, and the door's arguments, which are handed on untouched and in order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/connect_target.h"
#include "launch/response_file.h"
#include "wire/joke_charset.h"

namespace gag {

/// Jokes --seen remembers per caller unless --seen-keep says otherwise, and the most it may.
inline constexpr int kDefaultSeenKeep = 5;
inline constexpr int kMaxSeenKeep = 100;

/// The highest node --node takes.
inline constexpr int kMaxNode = 65535;

/// The character set asked for with --charset; kAuto leaves the choice to the host, kCodePage
/// is the 8-bit code page HostOptions::codePage names.
enum class Charset { kAuto, kCodePage, kUtf8 };

/// What the caller's terminal shows, as --graphics asks: kAuto takes what the drop file says,
/// else ANSI.
enum class Graphics { kAuto, kAnsi, kPlain };

/// Everything the command line asked of the host.
struct HostOptions {
  std::string dropFile;                  ///< -D / --dropfile; empty when not given.
  std::optional<std::string> directory;  ///< --dir, as written.
  Charset charset = Charset::kAuto;      ///< --charset.
  CodePage codePage = CodePage::kCp437;  ///< --charset's code page, when charset is kCodePage.
  Graphics graphics = Graphics::kAuto;   ///< --graphics.
  bool telnet = false;                   ///< --telnet.
  bool local = false;                    ///< --local.
  std::optional<int> idleLimitSeconds;   ///< --idle-limit, 0 or more.
  std::optional<int> timeLimitMinutes;   ///< --time-limit, 0 (no time left) or more.
  std::string recordPath;                ///< --record; empty when not given.
  std::string logPath;                   ///< --log; empty when not given.
  bool explain = false;                  ///< --explain: tell what the run would do, and stop.
  std::optional<ConnectTarget> connect;  ///< --connect: dial the board instead.
  std::string seenPath;                  ///< --seen; empty when not given.
  int seenKeep = kDefaultSeenKeep;       ///< --seen-keep: jokes remembered per caller.
  std::string seenCaller;                ///< --seen-caller; empty: the drop file's caller.
  std::optional<int> node;               ///< --node: the board's node, whatever the file says.
  bool help = false;                     ///< -h / --help.
  bool version = false;                  ///< --version.
  std::vector<std::string> doorArgs;     ///< [0] is the program name, then the door's arguments.

  JokeCharset jokeCharset = JokeCharset::kAuto;  ///< --joke-charset.
};

/// How many numbers the door takes; the arguments after them are the door's, never options.
inline constexpr std::size_t kDoorNumbers = 3;

/// The parsed options, or a one-line message starting "gagspinner: ".
struct OptionsResult {
  HostOptions options;
  std::string error;   ///< Empty on success.
  std::string notice;  ///< For the sysop: option-like arguments after the numbers were ignored.
  /// For the sysop: each option given twice with two values (the last is used).
  std::vector<std::string> warnings;
};

/// Reads the options in `argv` up to "--" or the door's third number, the rest being the door's;
/// never throws.
/// An "@FILE" where an option may stand is replaced by FILE's arguments (launch/response_file.h),
/// read with `read`; without `read`, it is an argument like any other.
OptionsResult parseOptions(int argc, const char* const* argv, const ReadResponseFile& read = {});

/// The --help text for `program`, one option per line, ending in a newline.
std::string usageText(std::string_view program);

/// The prefix the joke file's name is appended to: empty without --dir, else DIR ending in '/'.
std::string directoryPrefix(const std::optional<std::string>& dir);

}  // namespace gag
