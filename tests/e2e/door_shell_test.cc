// The door as a user meets it in a local terminal: started from an
// interactive shell with job control, inside tmux, and read off tmux's screen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "door_process.h"
#include "needed_tools.h"
#include "test_support.h"

namespace gag::test {
namespace {

using Clock = std::chrono::steady_clock;

// Runs `command` through the shell and gives what it printed.
std::string capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

// A tmux server of the test's own, with one 80x25 window running an interactive bash.
class TmuxShell {
 public:
  explicit TmuxShell(const TempDir& dir)
      : tmux_("tmux -L gagtest-" + std::to_string(getpid()) + " -f /dev/null") {
    const std::string shell =
        "env -i PATH=/usr/bin:/bin TERM=xterm LC_ALL=C PS1='gag$ ' HOME=" + dir.path().string() +
        " bash --norc --noprofile -i";
    std::system(
        (tmux_ + " new-session -d -x 80 -y 25 -c " + dir.path().string() + " \"" + shell + "\"")
            .c_str());
  }
  ~TmuxShell() { std::system((tmux_ + " kill-server 2>/dev/null").c_str()); }

  void type(const std::string& keys) { send("-l '" + keys + "'"); }
  void press(const std::string& key) { send(key); }
  std::string screen() const { return capture(tmux_ + " capture-pane -p"); }
  /// The name of the program in the window's foreground.
  std::string foreground() const {
    std::string name = capture(tmux_ + " display -p -t 0 '#{pane_current_command}'");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }
  /// Waits until the shell has the window's foreground again.
  bool waitForShell() const {
    for (auto until = Clock::now() + kHangGuard; Clock::now() < until;) {
      if (foreground() == "bash") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  /// Waits until tmux shows the window's cursor (`shown`) or hides it; false after the hang
  /// guard. The door hides it on a terminal it knows.
  bool cursorBecomes(bool shown) const {
    for (auto until = Clock::now() + kHangGuard; Clock::now() < until;) {
      if (capture(tmux_ + " display -p -t 0 '#{cursor_flag}'").starts_with("1") == shown) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  /// Whether the window's terminal is in raw input, as the door sets it.
  bool raw() const {
    const std::string tty = capture(tmux_ + " display -p -t 0 '#{pane_tty}'");
    return capture("stty -a -F " + tty).find("-icanon") != std::string::npos;
  }

  /// Waits until the screen shows `text`; false after the hang guard.
  bool waitFor(const std::string& text) const {
    for (auto until = Clock::now() + kHangGuard; Clock::now() < until;) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  void send(const std::string& what) { std::system((tmux_ + " send-keys -t 0 " + what).c_str()); }
  std::string tmux_;
};

// Ctrl-Z hands the shell its terminal back as it was; `fg` gives the door raw
// input again, Enter ends it, and the terminal is as it was before the door.
TEST(DoorShell, CtrlZAndFgFromAJobControlShell) {
  GAG_NEED_TOOL(std::system("command -v tmux >/dev/null 2>&1") == 0, "tmux");
  TempDir dir;
  dir.write("zrb-joke.txt", "_\nWhy did the sysop cross the road?\n");
  TmuxShell shell(dir);
  ASSERT_TRUE(shell.waitFor("gag$")) << shell.screen();
  shell.type("stty -g > before; " + doorCommandLine() + " 1 0 40");
  shell.press("Enter");
  ASSERT_TRUE(shell.waitFor("Why did the sysop cross the road?")) << shell.screen();
  ASSERT_TRUE(shell.waitFor("TAKE 0FF")) << shell.screen();
  EXPECT_TRUE(shell.cursorBecomes(false)) << "TERM=xterm: the cursor is hidden while the door runs";

  shell.press("C-z");
  ASSERT_TRUE(shell.waitFor("Stopped")) << shell.screen();
  ASSERT_TRUE(shell.waitForShell()) << shell.screen();
  EXPECT_TRUE(shell.cursorBecomes(true)) << "the shell gets its cursor while the door is stopped";
  shell.type("stty -g > stopped; echo saved");
  shell.press("Enter");
  ASSERT_TRUE(shell.waitFor("saved")) << shell.screen();
  EXPECT_EQ(test::slurp(dir.path() / "stopped"), test::slurp(dir.path() / "before"));

  shell.type("fg");
  shell.press("Enter");
  // Until the door has the terminal again, an Enter would go to the shell.
  bool raw = false;
  for (auto until = Clock::now() + kHangGuard; !raw && Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    raw = shell.raw();
  }
  ASSERT_TRUE(raw) << shell.screen();
  EXPECT_TRUE(shell.cursorBecomes(false)) << "hidden again once the door is back";
  shell.press("Enter");
  // Keys typed while the door still runs are the door's; wait for the shell.
  ASSERT_TRUE(shell.waitForShell()) << shell.screen();
  shell.type("echo door=$?; stty -g > after");
  shell.press("Enter");
  ASSERT_TRUE(shell.waitFor("door=0")) << shell.screen();
  EXPECT_TRUE(shell.cursorBecomes(true));
  ASSERT_TRUE(shell.waitFor("gag$")) << shell.screen();
  for (auto until = Clock::now() + kHangGuard;
       !std::filesystem::exists(dir.path() / "after") && Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(test::slurp(dir.path() / "after"), test::slurp(dir.path() / "before"));
}

}  // namespace
}  // namespace gag::test
