// The real gagspinner-jokes binary as a sysop runs it: check's report and exit
// status on files made by hand, import from files and standard input, stats on
// the door's own log, and Debian's fortune files in other languages (those of
// fortunes-min and fortunes: fortune_import_test.cc).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <iconv.h>

#include <clocale>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "door_process.h"
#include "jokes_tool_run.h"
#include "needed_tools.h"
#include "text_checks.h"
#include "wire/joke_piece.h"
#include "wire/output_encoder.h"
#include "wire/unicode_text.h"

namespace gag::test {
namespace {

namespace fs = std::filesystem;

class JokesToolTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(JokesToolTest, CheckReportsCompilerStyleAndExitsByWhatItFound) {
  dir_.write("clean.txt", "heading\n______\none\n______\ntwo\n");
  dir_.write("odd.txt", "______\n" + std::string(100, 'x') + "\n\tindented\n______\n");
  const ToolRun clean = runTool({"check", "clean.txt"}, dir_.path());
  EXPECT_EQ(clean.code, 0) << clean.out << clean.err;
  EXPECT_EQ(clean.out,
            "clean.txt:1: note: line 1 comes before the first separator: a heading, never shown\n"
            "clean.txt: 2 jokes (JOKE_COUNT 2; 0 counts 2), plain ASCII (reads the same as CP437 "
            "or UTF-8), 0 warnings\n");

  const ToolRun odd = runTool({"check", "clean.txt", "odd.txt"}, dir_.path());
  EXPECT_EQ(odd.code, 1) << odd.out << odd.err;
  EXPECT_EQ(
      missingInOrder(odd.out,
                     {"clean.txt: 2 jokes", "odd.txt:2: warning: 100 characters",
                      "odd.txt:3: warning: tab at column 1", "odd.txt:4: warning: joke 2 is empty",
                      "odd.txt: 2 jokes (JOKE_COUNT 2; 0 counts 2)", "3 warnings\n"}),
      "")
      << odd.out;
  EXPECT_EQ(odd.err, "");
}

// What the door would not read is refused at once, the others still checked: a FIFO with no
// writer once blocked check for good, /dev/zero never ended.
TEST_F(JokesToolTest, CheckOfAFileThatCannotBeReadExitsTwo) {
  dir_.write("clean.txt", "______\none\n");
  checked(mkfifo((dir_.path() / "a-fifo").c_str(), 0600), "mkfifo");
  fs::create_symlink("/dev/zero", dir_.path() / "zeros");
  const struct {
    const char* name;
    std::string why;
  } cases[] = {
      {"missing.txt", "No such file or directory"},
      {"a-fifo", "not a regular file (the door reads only regular files)"},
      {"zeros", "not a regular file (the door reads only regular files)"},
  };
  for (const auto& c : cases) {
    const ToolRun run = runTool({"check", c.name, "clean.txt"}, dir_.path());
    EXPECT_EQ(run.code, 2) << c.name;
    EXPECT_EQ(run.err, std::string("gagspinner-jokes: ") + c.name + ": " + c.why + "\n");
    EXPECT_EQ(missingInOrder(run.out, {"clean.txt: 1 joke"}),
              "");  // the other files are still checked
  }
  const ToolRun usage = runTool({"check"}, dir_.path());
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(missingInOrder(usage.err, {"needs a FILE"}), "");
}

TEST_F(JokesToolTest, ImportFromStandardInputThenCheckPasses) {
  const fs::path in = dir_.write("cookies", "one\n%\ntwo,\n\t-- someone\n%\n");
  const ToolRun run = runTool({"import", "-"}, dir_.path(), in);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(
      run.out,
      "Jokes (CP437: \x82) imported by gagspinner-jokes from standard input. Nothing above the "
      "first separator is shown.\n" +
          std::string(75, '_') + "\none\n" + std::string(75, '_') + "\ntwo,\n        -- someone\n");
  EXPECT_EQ(missingInOrder(run.err, {"2 jokes written (JOKE_COUNT 2)"}), "");
  dir_.write("zrb-joke.txt", run.out);
  const ToolRun check = runTool({"check", "zrb-joke.txt"}, dir_.path());
  EXPECT_EQ(check.code, 0) << check.out;
}

TEST_F(JokesToolTest, TheSampleJokeFileIsClean) {
  const ToolRun run = runTool({"check", GAG_SOURCE_DIR "/jokes/zrb-joke.txt"}, dir_.path());
  EXPECT_EQ(run.code, 0) << run.out;
}

// A file named twice, by its own name or a link (Debian links each fortune file as NAME.u8), is
// imported once: `import /usr/share/games/fortunes/*` must not give every joke twice.
TEST_F(JokesToolTest, ImportReadsAFileNamedTwiceOnce) {
  dir_.write("cookies", "one\n%\ntwo\n");
  dir_.write("more", "three\n");
  fs::create_symlink("cookies", dir_.path() / "cookies.u8");
  const ToolRun run = runTool({"import", "cookies", "cookies.u8", "more", "cookies"}, dir_.path());
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(missingInOrder(run.err, {"3 jokes written (JOKE_COUNT 3)"}), "") << run.err;
  EXPECT_EQ(missingInOrder(run.out, {"from cookies, more.", "\none\n", "\ntwo\n", "\nthree\n"}), "")
      << run.out;
}

// stats reads what the real door logged: its runs, the joke each drew, how each ended.
TEST_F(JokesToolTest, StatsReadsTheDoorsLog) {
  dir_.write("zrb-joke.txt", "_\nOne\n_\nTwo\n_\nThree\n");
  const std::string log = (dir_.path() / "door.log").string();
  for (int run = 0; run < 3; ++run) {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--log", log, "3", "0", "20"};
    auto door = DoorProcess::onSocketPair(s);
    if (door->readUntil(kFrameAt)) door->send("\r");
    ASSERT_TRUE(door->waitExit());
  }
  {
    DoorSpawn s;
    s.workDir = dir_.path();
    s.args = {"--log", log, "3", "0"};  // the usage notice: no joke drawn
    ASSERT_TRUE(DoorProcess::onSocketPair(s)->waitExit());
  }
  std::map<int, int> times;
  const std::string logged = slurp(log);
  for (size_t at = 0; (at = logged.find(" joke=", at)) != std::string::npos; ++at) {
    if (logged[at + 6] != '-') ++times[std::atoi(logged.c_str() + at + 6)];
  }
  const ToolRun run = runTool({"stats", "--log", log}, dir_.path());
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("4 runs, ")) << run.out;
  for (int joke = 1; joke <= 3; ++joke) {
    const int n = times[joke];
    const std::string said = n == 0 ? "never" : n == 1 ? "once" : std::to_string(n) + " times";
    EXPECT_NE(run.out.find("  joke " + std::to_string(joke) + ": " + said + "\n"),
              std::string::npos)
        << run.out;
  }
  EXPECT_NE(run.out.find("How the runs ended: enter 3, usage 1\n"), std::string::npos) << run.out;

  const ToolRun missing = runTool({"stats", "--log", "no-such.log"}, dir_.path());
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err, "gagspinner-jokes: no-such.log: No such file or directory\n");
}

// Debian's fortune files in other languages, a fixed list (tools/deps test installs the
// packages): Russian, Bulgarian, Czech, Polish, German and Chinese, which holds colour codes.
const char* const kLanguageFortunes[] = {"ru/computer", "ru/programming", "bg/bgproverb",
                                         "cs/citat",    "pl/dowcipy",     "de/witze",
                                         "chinese"};

std::u32string codePointsOf(std::string_view text) {
  std::u32string out;
  while (!text.empty()) {
    const Utf8Char c = readUtf8(text);
    out += c.status == Utf8Char::Status::kChar ? c.codePoint : U'\uFFFD';
    text.remove_prefix(c.length);
  }
  return out;
}

std::string utf8Of(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) appendUtf8(c, out);
  return out;
}

bool isBlankOrControl(char32_t c) {
  return c <= 0x20 || (c >= 0x7f && c <= 0xa0) || (c >= 0x2000 && c <= 0x200a) || c == 0x202f ||
         c == 0x205f || c == 0x3000;
}

// What must survive an import of fortune `text` (or be in a joke file, `jokeFile`), cookie by
// cookie (joke by joke): every character in order but blanks, controls and whole escape
// sequences. Cookies are split at "%" lines, jokes at separators; the heading goes.
std::vector<std::u32string> inkOf(std::string_view text, bool jokeFile) {
  std::vector<std::u32string> inks(1);
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == text.npos ? std::string_view() : text.substr(end + 1);
    if (jokeFile && std::exchange(first, false)) continue;
    if (jokeFile ? line == std::string(75, '_') : line == "%") {
      if (!inks.back().empty()) inks.emplace_back();
      continue;
    }
    const std::u32string chars = codePointsOf(line);
    for (std::size_t i = 0; i < chars.size(); ++i) {
      if (chars[i] == 0x1b && i + 1 < chars.size() && chars[i + 1] == '[') {
        // To its final character; a control byte cuts it short (and an ESC starts another).
        std::size_t at = i + 2;
        while (at < chars.size() && chars[at] >= 0x20 && chars[at] < 0x40) ++at;
        i = at < chars.size() && chars[at] < 0x20 ? at - 1 : at;
        continue;
      }
      if (!isBlankOrControl(chars[i])) inks.back() += chars[i];
    }
  }
  if (inks.back().empty()) inks.pop_back();
  return inks;
}

// One code point through iconv: "" when it has no answer.
std::string throughIconv(const char* to, char32_t c) {
  iconv_t handle = iconv_open(to, "UTF-8");
  if (handle == reinterpret_cast<iconv_t>(-1)) return "";
  std::string in;
  appendUtf8(c, in);
  char out[16];
  char* inPtr = in.data();
  char* outPtr = out;
  std::size_t inLeft = in.size(), outLeft = sizeof out;
  const std::size_t got = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(handle);
  if (got == static_cast<std::size_t>(-1)) return "";
  return std::string(out, sizeof out - outLeft);
}

TEST_F(JokesToolTest, LanguagePacksImportAsWrittenAndReachEveryCaller) {
  // iconv's transliteration follows the locale; C.UTF-8 has glibc's base letters.
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (const char* name : kLanguageFortunes) {
    SCOPED_TRACE(name);
    const fs::path file = kFortunes / name;
    GAG_NEED_TOOL(fs::is_regular_file(file),
                  file << " (Debian packages fortunes-ru, -bg, -cs, -pl, -de, -zh)");
    const ToolRun imported = runTool({"import", "--utf-8", file.string()}, dir_.path());
    ASSERT_EQ(imported.code, 0) << imported.err;
    // The joke file holds the text as written: each joke a cookie, in order, but those import
    // says it left out.
    const std::vector<std::u32string> cookies = inkOf(slurp(file), false);
    const std::vector<std::u32string> jokes = inkOf(imported.out, true);
    std::size_t cookie = 0, skipped = 0;
    for (const std::u32string& joke : jokes) {
      while (cookie < cookies.size() && cookies[cookie] != joke) ++cookie, ++skipped;
      ASSERT_LT(cookie, cookies.size()) << "a joke that is no cookie: " << utf8Of(joke);
      ++cookie;
    }
    skipped += cookies.size() - cookie;
    EXPECT_EQ(skipped, leftOut(imported.err)) << imported.err;
    EXPECT_GT(jokes.size(), 100u);
    dir_.write("zrb-joke.txt", imported.out);
    const ToolRun check = runTool({"check", "zrb-joke.txt"}, dir_.path());
    EXPECT_EQ(missingInOrder(check.out, {"read as UTF-8", "100 % reach a UTF-8 caller"}), "")
        << check.out;

    // The door's pieces hold all of it (in NFC), and a UTF-8 caller gets every character.
    const std::string pieces = decodeJokeText(JokeCharset::kAuto, imported.out);
    OutputEncoder toUtf8(EncoderOptions{.utf8 = true});
    toUtf8.append(pieces);
    std::u32string nfc;
    forEachCluster(imported.out, [&](std::u32string_view cluster) { appendNfc(cluster, nfc); });
    EXPECT_TRUE(codePointsOf(toUtf8.pending()) == nfc);

    // A CP437 caller gets at least what iconv's CP437//TRANSLIT gives: the very character, or a
    // base letter; never a '?' where iconv has one.
    std::set<char32_t> seen;
    int compared = 0;
    for (const char32_t c : nfc) {
      if (c < 0x80 || !seen.insert(c).second) continue;
      const std::string exact = throughIconv("CP437", c);
      const std::string near = throughIconv("CP437//TRANSLIT", c);
      OutputEncoder toCp437(EncoderOptions{});
      std::string one;
      appendUtf8(c, one);
      toCp437.append(one);
      if (!exact.empty()) {
        EXPECT_EQ(toCp437.pending(), exact) << std::hex << uint32_t(c);
      } else if (near.size() == 1 && near != "?") {
        EXPECT_NE(toCp437.pending(), "?") << std::hex << uint32_t(c) << " iconv: " << near;
      }
      ++compared;
    }
    EXPECT_GT(compared, 10);
  }
  std::setlocale(LC_CTYPE, locale.c_str());
}

}  // namespace
}  // namespace gag::test
