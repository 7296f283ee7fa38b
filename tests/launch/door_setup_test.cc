#include "launch/door_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gag {
namespace {

// The probe behind every Surroundings built here: a drop file naming 5 has a live socket, and one
// naming 7 has a number that leads nowhere.
bool onlyFiveIsASocket(int fd) { return fd == 5; }

// Leaving out the minutes means a drop file that gives no time left. The format, the board's name
// and the handle as written keep their defaults, so tests that depend on those set them
// afterwards.
DropFile door32(int commType, int handle, std::optional<int> minutes = std::nullopt) {
  DropFile d;
  d.commType = commType;
  d.handle = handle;
  d.minutesLeft = minutes;
  return d;
}

// Describes standard output as a terminal and says nothing about standard input. Tests that need
// more set it on the returned copy.
Surroundings terminal(bool utf8Locale) {
  Surroundings s;
  s.stdoutIsTerminal = true;
  s.utf8Locale = utf8Locale;
  s.isSocket = onlyFiveIsASocket;
  return s;
}

// Leaves the terminal flag of standard output alone and does not set stdinIsPipe either. Where the
// kind of standard input matters, withStdin() sets it.
Surroundings pipe() {
  Surroundings s;
  s.isSocket = onlyFiveIsASocket;
  return s;
}

TEST(DoorSetup, ChannelFollowsTheDropFileAndTheRealDescriptors) {
  struct Case {
    const char* name;
    std::optional<DropFile> drop;
    int inFd, outFd;
    bool socket, board;
  };
  // The comm type decides whether the handle counts. Handle 5 is a live socket in two rows, yet
  // type 0 stays on descriptors 0 and 1 while type 2 uses 5 for both directions.
  const std::vector<Case> cases = {
      {"no drop file: local run on stdio", std::nullopt, 0, 1, false, false},
      {"type 0 with -1: stdio", door32(0, -1), 0, 1, false, true},
      {"type 0 naming a live socket: still stdio", door32(0, 5), 0, 1, false, true},
      {"type 2 with -1: a pty on stdio", door32(2, -1), 0, 1, false, true},
      {"type 2 with a live socket: that socket", door32(2, 5), 5, 5, true, true},
      {"type 1 serial: stdio", door32(1, -1), 0, 1, false, true},
  };
  for (const Case& c : cases) {
    const DoorSetupResult r = decideSetup(HostOptions{}, c.drop, pipe());
    ASSERT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.setup.inFd, c.inFd) << c.name;
    EXPECT_EQ(r.setup.outFd, c.outFd) << c.name;
    EXPECT_EQ(r.setup.socket, c.socket) << c.name;
    EXPECT_EQ(r.setup.board, c.board) << c.name;
  }
}

TEST(DoorSetup, SocketHandleThatIsNoSocketIsAnError) {
  // Type 2 with a handle other than -1 promises a socket. When the probe denies it, the result is
  // an error and not a quiet fall back to standard input and output.
  const DoorSetupResult r = decideSetup(HostOptions{}, door32(2, 7), pipe());
  EXPECT_EQ(r.error,
            "gagspinner: the drop file names socket 7, but descriptor 7 is not a connected stream "
            "socket");
}

// On Windows the board hands over a socket handle, not a descriptor: the sysop is told in
// those words, and the same refusal and warning keep their meaning.
TEST(DoorSetup, WindowsNamesTheBoardsSocketAHandle) {
  Surroundings windows = pipe();
  windows.naming = kWindowsNaming;
  EXPECT_EQ(decideSetup(HostOptions{}, door32(2, 7), windows).error,
            "gagspinner: the drop file names socket handle 7, but handle 7 is not a connected "
            "stream socket");
  windows.stdinIsPipe = true;
  DropFile drop = door32(2, 5);
  drop.format = DropFormat::kDoor32;
  const DoorSetupResult r = decideSetup(HostOptions{}, drop, windows);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.setup.warnings.size(), 1U);
  EXPECT_TRUE(r.setup.warnings[0].starts_with(
      "gagspinner: door32.sys names socket handle 5, but standard input is a pipe"))
      << r.setup.warnings[0];
}

// A path is shown to the sysop in one separator style, the platform's; the joke file joined
// to --dir shows no doubled separator where the door added its '/'. POSIX shows what it opens.
TEST(PlatformNaming, ShowsAPathInThePlatformsOwnSeparator) {
  struct Case {
    const PlatformNaming* naming;
    std::optional<std::string> dir;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {&kWindowsNaming, R"(Z:\bbs\doors\u8)", R"(Z:\bbs\doors\u8\zrb-joke.txt)"},
      {&kWindowsNaming, R"(Z:\bbs\doors\u8\)", R"(Z:\bbs\doors\u8\zrb-joke.txt)"},
      {&kWindowsNaming, "Z:/bbs/doors/u8", R"(Z:\bbs\doors\u8\zrb-joke.txt)"},
      {&kWindowsNaming, R"(Z:\bbs/doors\u8/)", R"(Z:\bbs\doors\u8\zrb-joke.txt)"},
      {&kWindowsNaming, R"(\\server\share)", R"(\\server\share\zrb-joke.txt)"},
      {&kWindowsNaming, "Z:", R"(Z:\zrb-joke.txt)"},
      {&kWindowsNaming, std::nullopt, "zrb-joke.txt"},
      {&kPosixNaming, "/srv/bbs/u8", "/srv/bbs/u8/zrb-joke.txt"},
      {&kPosixNaming, R"(/srv/odd\)", R"(/srv/odd\/zrb-joke.txt)"},
      {&kPosixNaming, std::nullopt, "zrb-joke.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.naming->shownInFolder(directoryPrefix(c.dir), "zrb-joke.txt"), c.shown)
        << c.dir.value_or("(no --dir)");
  }
}

// What cannot work is refused before anything is drawn; what a board may mean is not.
TEST(DoorSetup, ChannelsThatCannotWorkAreRefused) {
  const std::string halfIn =
      "gagspinner: standard input is a socket but standard output is not; a caller's "
      "connection must be both";
  const std::string halfOut =
      "gagspinner: standard output is a socket but standard input is not; a caller's "
      "connection must be both";
  const std::string telnetNeeds =
      "gagspinner: --telnet needs the caller's connection (a socket) on standard input and "
      "output, or a board's drop file";
  struct Case {
    const char* name;
    bool telnet;
    std::optional<DropFile> drop;
    bool stdinSocket, stdoutSocket, terminal;
    std::string error;
  };
  // Half a socket matters when the channel is standard input and output. With door32(2, 5) the
  // channel is descriptor 5, so the same half socket passes, while door32(0, -1) still uses
  // descriptors 0 and 1 and is refused.
  const std::vector<Case> cases = {
      {"stdin a socket, stdout a pipe", false, std::nullopt, true, false, false, halfIn},
      {"stdout a socket, stdin a pipe", false, std::nullopt, false, true, false, halfOut},
      {"half a socket with a stdio drop file", false, door32(0, -1), true, false, false, halfIn},
      {"half a socket, but the drop file's socket", false, door32(2, 5), true, false, false, ""},
      {"telnet on a local terminal", true, std::nullopt, false, false, true, telnetNeeds},
      {"telnet on a pipe", true, std::nullopt, false, false, false, telnetNeeds},
      {"telnet on a socket (inetd)", true, std::nullopt, true, true, false, ""},
      {"telnet on a board's pty", true, door32(2, -1), false, false, true, ""},
      {"telnet on the drop file's socket", true, door32(2, 5), false, false, false, ""},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.telnet = c.telnet;
    // The helper's result replaces the whole struct, so the two socket flags have to be set after
    // it.
    Surroundings around = c.terminal ? terminal(false) : pipe();
    around.stdinIsSocket = c.stdinSocket;
    around.stdoutIsSocket = c.stdoutSocket;
    EXPECT_EQ(decideSetup(options, c.drop, around).error, c.error) << c.name;
  }
}

// Standard input /dev/null or closed: a caller who can only be on standard I/O is nobody there
// (Synchronet's Socket I/O with a format other than DOOR32.SYS), unless the channel is a socket.
TEST(DoorSetup, NobodyOnStandardInputRefusesAStdioRun) {
  DropFile dorinfo = door32(1, -1);
  dorinfo.format = DropFormat::kDorinfo;
  DropFile wwiv = door32(0, -1);
  wwiv.handleAsWritten = 5;
  wwiv.board = "WWIV 5.9.0";
  struct Case {
    const char* name;
    std::optional<DropFile> drop;
    bool local, connect;
    std::string refusedFor;  // empty: it runs
  };
  const std::vector<Case> cases = {
      {"DORINFO on nobody", dorinfo, false, false, "DORINFOx.DEF cannot name a socket"},
      {"DOOR32 type 0 on nobody", door32(0, -1), false, false, "DOOR32.SYS names no socket"},
      {"DOOR32 type 2 with -1 on nobody", door32(2, -1), false, false, "DOOR32.SYS names no"},
      {"DOOR32's socket", door32(2, 5), false, false, ""},
      {"WWIV's type 0 beside its socket", wwiv, false, false, ""},
      {"dialled with --connect", dorinfo, false, true, ""},
      {"--local", dorinfo, true, false, ""},
      {"no drop file: a local run's choice", std::nullopt, false, false, ""},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.local = c.local;
    if (c.connect) options.connect = parseConnectTarget("127.0.0.1:2323");
    Surroundings around = pipe();
    around.stdinIsNobody = true;
    around.connectedFd = 9;
    const std::string error = decideSetup(options, c.drop, around).error;
    if (c.refusedFor.empty()) {
      EXPECT_EQ(error, "") << c.name;
    } else {
      EXPECT_TRUE(error.starts_with("gagspinner: standard input is /dev/null or closed, and " +
                                    c.refusedFor))
          << c.name << ": " << error;
      EXPECT_NE(error.find("Synchronet: I/O method Standard"), std::string::npos) << c.name;
    }
  }
}

std::string peerOfFive(int fd) { return fd == 5 ? "192.0.2.7:40112" : "nobody"; }

// The peer is asked as the channel is chosen, and only of a socket channel.
TEST(DoorSetup, ThePeerIsLearntWithASocketChannel) {
  Surroundings around = pipe();
  around.peerOf = peerOfFive;
  EXPECT_EQ(decideSetup(HostOptions{}, door32(2, 5), around).setup.peerAddress, "192.0.2.7:40112");
  EXPECT_EQ(decideSetup(HostOptions{}, door32(0, -1), around).setup.peerAddress, "");
  around.stdinIsSocket = around.stdoutIsSocket = true;
  EXPECT_EQ(decideSetup(HostOptions{}, std::nullopt, around).setup.peerAddress, "nobody")
      << "a one-door board's socket is standard input";
}

TEST(DoorSetup, TheNodeOptionOverridesTheDropFile) {
  DropFile drop = door32(0, -1);
  drop.node = 1;
  HostOptions options;
  DoorSetupResult r = decideSetup(options, drop, pipe());
  EXPECT_EQ(r.setup.node, 1);
  EXPECT_FALSE(r.setup.nodeFromOption);
  options.node = 12;
  r = decideSetup(options, drop, pipe());
  EXPECT_EQ(r.setup.node, 12);
  EXPECT_TRUE(r.setup.nodeFromOption);
  drop.node.reset();
  options.node.reset();
  EXPECT_EQ(decideSetup(options, drop, pipe()).setup.node, std::nullopt);
}

TEST(DoorSetup, LocalOptionIgnoresTheDropFile) {
  HostOptions options;
  options.local = true;
  // Socket 7 would be an error if the drop file were read, and its 30 minutes would become the
  // time limit. No error and no limit show that --local sets the file aside.
  const DoorSetupResult r = decideSetup(options, door32(2, 7, 30), terminal(true));
  EXPECT_EQ(r.error, "");
  EXPECT_FALSE(r.setup.board);
  EXPECT_FALSE(r.setup.timeLimitMinutes);
}

TEST(DoorSetup, CharsetAndLineEnds) {
  struct Case {
    const char* name;
    Charset charset;
    std::optional<DropFile> drop;
    Surroundings around;
    bool utf8, crlf;
  };
  const std::vector<Case> cases = {
      {"local UTF-8 terminal", Charset::kAuto, std::nullopt, terminal(true), true, true},
      {"local C-locale terminal", Charset::kAuto, std::nullopt, terminal(false), false, true},
      {"local pipe keeps the bytes", Charset::kAuto, std::nullopt, pipe(), false, false},
      {"board gets CP437 whatever the locale", Charset::kAuto, door32(0, -1), terminal(true), false,
       true},
      {"board on a pipe still gets CR LF", Charset::kAuto, door32(0, -1), pipe(), false, true},
      {"asked for UTF-8", Charset::kUtf8, door32(2, 5), pipe(), true, true},
      {"asked for CP437", Charset::kCodePage, std::nullopt, terminal(true), false, true},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.charset = c.charset;
    const DoorSetupResult r = decideSetup(options, c.drop, c.around);
    EXPECT_EQ(r.setup.encoding.utf8, c.utf8) << c.name;
    EXPECT_EQ(r.setup.encoding.crlf, c.crlf) << c.name;
    EXPECT_EQ(r.setup.encoding.clearOnFormFeed, c.crlf) << c.name;
  }
}

TEST(DoorSetup, OneDoorBoardAsksTheClientAboutItsTerminal) {
  Surroundings inetd = pipe();
  inetd.stdinIsSocket = inetd.stdoutIsSocket = true;
  struct Case {
    const char* name;
    bool telnet;
    Charset charset;
    std::optional<DropFile> drop;
    bool ask, charsetFromTerminal;
  };
  const std::vector<Case> cases = {
      {"telnet, no board: asks, and the answer picks the charset", true, Charset::kAuto,
       std::nullopt, true, true},
      {"--charset still decides", true, Charset::kCodePage, std::nullopt, true, false},
      {"a board passing telnet through has asked already", true, Charset::kAuto, door32(0, -1),
       false, false},
      {"no telnet: nothing to ask", false, Charset::kAuto, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.telnet = c.telnet;
    options.charset = c.charset;
    const DoorSetupResult r = decideSetup(options, c.drop, inetd);
    ASSERT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.setup.askTerminal, c.ask) << c.name;
    EXPECT_EQ(r.setup.charsetFrom == CharsetFrom::kTerminalName, c.charsetFromTerminal) << c.name;
    EXPECT_FALSE(r.setup.encoding.utf8) << c.name << ": CP437 until the client says otherwise";
  }
}

// Only a socket reaches the client's own terminal; a board's pty or pipe, or the sysop's own
// terminal, is not asked how it draws the clusters terminals disagree on.
TEST(DoorSetup, OnlyTheClientsOwnTerminalIsAskedHowItDrawsClusters) {
  Surroundings inetd = pipe();
  inetd.stdinIsSocket = inetd.stdoutIsSocket = true;
  struct Case {
    const char* name;
    std::optional<DropFile> drop;
    Surroundings around;
    bool ask;
  };
  const Case cases[] = {
      {"one-door board", std::nullopt, inetd, true},
      {"DOOR32.SYS socket", door32(2, 5), pipe(), true},
      {"board's pty", door32(0, -1), terminal(true), false},
      {"local terminal", std::nullopt, terminal(true), false},
  };
  for (const Case& c : cases) {
    const DoorSetupResult r = decideSetup(HostOptions{}, c.drop, c.around);
    ASSERT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.setup.askClusterColumns, c.ask) << c.name;
  }
}

// TERM names the sysop's own terminal; a board's pty or a caller's socket is someone else's.
TEST(DoorSetup, OnlyALocalTerminalIsKnownByItsTerm) {
  Surroundings named = terminal(false);
  named.terminalName = "xterm";
  // Copied from the named terminal, so TERM and the terminal flag stay set. The socket flags are
  // the one difference, and they alone must empty the name.
  Surroundings socket = named;
  socket.stdinIsSocket = socket.stdoutIsSocket = true;
  struct Case {
    const char* name;
    Surroundings around;
    std::optional<DropFile> drop;
    bool local;
    const char* localTerminal;
  };
  const std::vector<Case> cases = {
      {"a local terminal", named, std::nullopt, false, "xterm"},
      {"a board's pty", named, door32(0, -1), false, ""},
      {"--local over a drop file", named, door32(0, -1), true, "xterm"},
      {"a caller's socket", socket, std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.local = c.local;
    const DoorSetupResult r = decideSetup(options, c.drop, c.around);
    ASSERT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.setup.localTerminal, c.localTerminal) << c.name;
  }
}

TEST(DoorSetup, Limits) {
  struct Case {
    const char* name;
    std::optional<int> idleOption, timeOption;
    std::optional<DropFile> drop;
    std::optional<int> idle, time;
    LimitFrom idleFrom, timeFrom;
  };
  using enum LimitFrom;
  const std::vector<Case> cases = {
      {"local run: none", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       kNone, kNone},
      {"board: idle default, time from the drop file", std::nullopt, std::nullopt,
       door32(0, -1, 45), 300, 45, kRemoteDefault, kDropFile},
      {"board without time left", std::nullopt, std::nullopt, door32(0, -1), 300, std::nullopt,
       kRemoteDefault, kNone},
      {"idle 0 turns it off", 0, std::nullopt, door32(0, -1, 45), std::nullopt, 45, kNone,
       kDropFile},
      {"options win", 20, 5, door32(0, -1, 45), 20, 5, kOption, kOption},
      {"local run with options", 1, 2, std::nullopt, 1, 2, kOption, kOption},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.idleLimitSeconds = c.idleOption;
    options.timeLimitMinutes = c.timeOption;
    const DoorSetupResult r = decideSetup(options, c.drop, pipe());
    EXPECT_EQ(r.setup.idleLimitSeconds, c.idle) << c.name;
    EXPECT_EQ(r.setup.timeLimitMinutes, c.time) << c.name;
    EXPECT_EQ(r.setup.idleLimitFrom, c.idleFrom) << c.name;
    EXPECT_EQ(r.setup.timeLimitFrom, c.timeFrom) << c.name;
  }
  Surroundings inetd = pipe();
  inetd.stdinIsSocket = inetd.stdoutIsSocket = true;
  EXPECT_EQ(decideSetup(HostOptions{}, std::nullopt, inetd).setup.idleLimitSeconds, 300)
      << "a caller on a socket without a drop file";
}

// DOOR32.SYS as a board wrote it: comm type, line 2 as written, the board's name.
DropFile door32From(int commType, int lineTwo, const std::string& board) {
  DropFile d = door32(commType, commType == 0 ? -1 : lineTwo);
  d.handleAsWritten = lineTwo;
  d.board = board;
  return d;
}

// kTerminal: a pty of the door's own session (a stdio door's); kForeignTerminal: the terminal
// the board itself was started on, passed down.
enum class Stdin { kDevNull, kTerminal, kForeignTerminal, kPipe };

Surroundings withStdin(Stdin in) {
  Surroundings s = pipe();
  s.stdinIsTerminal = in == Stdin::kTerminal || in == Stdin::kForeignTerminal;
  s.stdinTerminalIsOwn = in == Stdin::kTerminal;
  s.stdinIsPipe = in == Stdin::kPipe;
  return s;
}

// WWIV on Linux writes comm type 0 in every exec mode; in its socket mode the caller's socket
// is on line 2 and standard input is /dev/null, in STDIO mode standard input is its own pty.
TEST(DoorSetup, WwivsSocketBehindCommTypeZero) {
  struct Case {
    const char* name;
    DropFile drop;
    Stdin in;
    bool local;
    int fd;  // the channel: 0 for standard input and output
  };
  const Case cases[] = {
      {"socket mode: the socket", door32From(0, 5, "WWIV 5.9.0"), Stdin::kDevNull, false, 5},
      {"socket mode, stdin a pipe: the socket", door32From(0, 5, "WWIV 5.9.0"), Stdin::kPipe,
       false, 5},
      {"STDIO mode: its pty", door32From(0, 5, "WWIV 5.9.0"), Stdin::kTerminal, false, 0},
      {"socket mode, server started from a shell: the socket", door32From(0, 5, "WWIV 5.9.0"),
       Stdin::kForeignTerminal, false, 5},
      {"another board's type 0 beside a foreign terminal: stdio",
       door32From(0, 5, "Mystic BBS 1.12"), Stdin::kForeignTerminal, false, 0},
      {"line 2 no socket: stdio", door32From(0, 7, "WWIV 5.9.0"), Stdin::kDevNull, false, 0},
      {"line 2 -1: stdio", door32From(0, -1, "WWIV 5.9.0"), Stdin::kDevNull, false, 0},
      {"WWIV 5.00 wrote its type: stdio", door32From(0, 5, "WWIV v5.00"), Stdin::kDevNull, false,
       0},
      {"another board's type 0: stdio", door32From(0, 5, "Mystic BBS 1.12"), Stdin::kDevNull,
       false, 0},
      {"--local: the terminal", door32From(0, 5, "WWIV 5.9.0"), Stdin::kDevNull, true, 0},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.local = c.local;
    const DoorSetupResult r = decideSetup(options, c.drop, withStdin(c.in));
    ASSERT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.setup.inFd, c.fd) << c.name;
    EXPECT_EQ(r.setup.outFd, c.fd == 0 ? 1 : c.fd) << c.name;
    EXPECT_EQ(r.setup.socket, c.fd != 0) << c.name;
    EXPECT_TRUE(r.setup.warnings.empty()) << c.name;
  }
}

// Magicka runs a stdio door on a pty of its own and still names its socket in door32.sys:
// the door follows the file and tells the sysop, never the caller.
TEST(DoorSetup, SocketNamedWhileStandardInputIsATerminalOrPipeIsWarnedOf) {
  const std::string advice = ": if your board runs this door with standard I/O, point -D at door.sys";
  const DoorSetupResult pty = decideSetup(HostOptions{}, door32(2, 5), withStdin(Stdin::kTerminal));
  ASSERT_EQ(pty.error, "");
  EXPECT_EQ(pty.setup.inFd, 5);
  EXPECT_EQ(pty.setup.warnings,
            std::vector<std::string>{
                "gagspinner: door32.sys names socket 5, but standard input is a terminal" + advice});
  const DoorSetupResult fifo = decideSetup(HostOptions{}, door32(2, 5), withStdin(Stdin::kPipe));
  EXPECT_EQ(fifo.setup.warnings,
            std::vector<std::string>{
                "gagspinner: door32.sys names socket 5, but standard input is a pipe" + advice});

  EXPECT_TRUE(decideSetup(HostOptions{}, door32(2, 5), withStdin(Stdin::kDevNull))
                  .setup.warnings.empty())
      << "a socket door proper";
  // Magicka run in the foreground passes its console down to every door it starts.
  const DoorSetupResult console =
      decideSetup(HostOptions{}, door32(2, 5), withStdin(Stdin::kForeignTerminal));
  EXPECT_EQ(console.setup.inFd, 5);
  EXPECT_TRUE(console.setup.socket);
  EXPECT_TRUE(console.setup.warnings.empty()) << "the board's console is no doubt";
  EXPECT_TRUE(decideSetup(HostOptions{}, door32(2, -1), withStdin(Stdin::kTerminal))
                  .setup.warnings.empty())
      << "type 2 without a socket: the pty";
  DropFile doorSys = door32(2, 5);
  doorSys.format = DropFormat::kDoorSys;
  EXPECT_TRUE(decideSetup(HostOptions{}, doorSys, withStdin(Stdin::kTerminal)).setup.warnings.empty())
      << "DOOR.SYS's COM0:SOCKET5 leaves nothing to point at";
}

TEST(DoorSetup, DirectoryGetsItsSeparator) {
  HostOptions options;
  // An empty directory stays empty, since a lone slash would mean the root directory. Otherwise
  // the result ends in one slash, whether or not the option already had it.
  EXPECT_EQ(decideSetup(options, std::nullopt, pipe()).setup.directory, "");
  options.directory = "/bbs/doors/gag";
  EXPECT_EQ(decideSetup(options, std::nullopt, pipe()).setup.directory, "/bbs/doors/gag/");
  options.directory = "/bbs/doors/gag/";
  EXPECT_EQ(decideSetup(options, std::nullopt, pipe()).setup.directory, "/bbs/doors/gag/");
}

// The sides the run asks for the caller's rows, in order: one that answers while planning is the
// last asked, and only a socket or a terminal that answers reports is asked for the cursor.
TEST(DoorSetup, ScreenQuestionsInTheOrderTheRunAsks) {
  using enum ScreenSource;
  Surroundings inetd = pipe();
  inetd.stdinIsSocket = inetd.stdoutIsSocket = true;
  Surroundings sized = terminal(false);
  sized.stdinIsTerminal = true;
  sized.terminalRows = 40;
  Surroundings unsized = sized;
  unsized.terminalRows = 0;
  Surroundings console = unsized;
  console.terminalAnswersCursor = false;
  Surroundings outputOnly = unsized;  // standard input a pipe: nobody could type the answer
  outputOnly.stdinIsTerminal = false;
  DropFile paged = door32(2, 5);
  paged.pageLength = 25;
  DropFile pagedOnStdio = door32(0, -1);
  pagedOnStdio.pageLength = 30;
  struct Case {
    const char* name;
    bool telnet;
    std::optional<DropFile> drop;
    Surroundings around;
    std::vector<ScreenQuestion> asked;
  };
  const std::vector<Case> cases = {
      {"pipe: nothing to ask", false, std::nullopt, pipe(), {{kFallback, 0}}},
      {"one-door board: the client, then its cursor", true, std::nullopt, inetd,
       {{kTelnet, 0}, {kCursorReport, 0}, {kFallback, 0}}},
      {"a terminal whose size is known", false, std::nullopt, sized, {{kTerminal, 40}}},
      {"a terminal that does not say yet", false, std::nullopt, unsized,
       {{kTerminal, 0}, {kCursorReport, 0}, {kFallback, 0}}},
      {"a console that answers no report", false, std::nullopt, console,
       {{kTerminal, 0}, {kFallback, 0}}},
      {"output to a terminal, input from a pipe", false, std::nullopt, outputOnly,
       {{kTerminal, 0}, {kFallback, 0}}},
      {"a board's socket with a page length", false, paged, pipe(), {{kDropFile, 25}}},
      {"a board's pty: its window before the page length", false, pagedOnStdio, sized,
       {{kTerminal, 40}}},
      {"a board's pty without a size", false, pagedOnStdio, unsized,
       {{kTerminal, 0}, {kDropFile, 30}}},
      {"a board passing its caller's telnet through: the client may still tell", true,
       pagedOnStdio, unsized, {{kTelnet, 0}, {kTerminal, 0}, {kDropFile, 30}}},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.telnet = c.telnet;
    const DoorSetupResult r = decideSetup(options, c.drop, c.around);
    ASSERT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.setup.screenQuestions, c.asked) << c.name;
  }
}

// What --explain says of each choice comes from the plan: where the channel and the charset
// came from.
TEST(DoorSetup, SaysWhereTheChannelAndTheCharsetCameFrom) {
  Surroundings inetd = pipe();
  inetd.stdinIsSocket = inetd.stdoutIsSocket = true;
  Surroundings connected = pipe();
  connected.connectedFd = 9;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<DropFile> drop;
    Surroundings around;
    ChannelFrom channel;
    CharsetFrom charset;
  };
  const std::vector<Case> cases = {
      {"local pipe", {}, std::nullopt, pipe(), ChannelFrom::kStandardIo, CharsetFrom::kNoUtf8},
      {"local UTF-8 terminal", {}, std::nullopt, terminal(true), ChannelFrom::kStandardIo,
       CharsetFrom::kLocale},
      {"one-door board with telnet", {"--telnet"}, std::nullopt, inetd,
       ChannelFrom::kStandardSocket, CharsetFrom::kTerminalName},
      {"one-door board without telnet", {}, std::nullopt, inetd, ChannelFrom::kStandardSocket,
       CharsetFrom::kNoUtf8},
      {"the drop file's socket", {}, door32(2, 5), pipe(), ChannelFrom::kDropFile,
       CharsetFrom::kBoard},
      {"a board's quirk", {}, door32From(0, 5, "WWIV 5.9.0"), pipe(), ChannelFrom::kBoardQuirk,
       CharsetFrom::kBoard},
      {"--connect", {"--connect", "127.0.0.1:2323"}, door32(0, -1), connected,
       ChannelFrom::kConnect, CharsetFrom::kBoard},
      {"--charset on a board", {"--charset", "cp866"}, door32(2, 5), pipe(),
       ChannelFrom::kDropFile, CharsetFrom::kOption},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"gagspinner"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    const OptionsResult parsed = parseOptions(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(parsed.error, "") << c.name;
    const DoorSetupResult r = decideSetup(parsed.options, c.drop, c.around);
    ASSERT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.setup.channelFrom, c.channel) << c.name;
    EXPECT_EQ(r.setup.charsetFrom, c.charset) << c.name;
  }
}

TEST(DoorSetup, TheBoardAndTheCallersMemoryComeFromTheDropFileUnlessTheOptionsSay) {
  DropFile drop = door32From(0, -1, "Mystic BBS");
  drop.node = 4;
  drop.nodeFrom = "line 11";
  drop.caller = "jane";
  drop.ansi = false;
  HostOptions options;
  options.seenPath = "seen.txt";
  options.seenKeep = 9;
  DoorSetup s = decideSetup(options, drop, pipe()).setup;
  EXPECT_EQ(s.node, 4);
  EXPECT_EQ(s.dropFormat, "DOOR32.SYS");
  EXPECT_EQ(s.nodeFrom, "line 11");
  EXPECT_EQ(s.caller, "jane");
  EXPECT_EQ(s.boardName, "Mystic BBS");
  EXPECT_EQ(s.callerTakesAnsi, false);
  EXPECT_EQ(s.seenPath, "seen.txt");
  EXPECT_EQ(s.seenKeep, 9);
  EXPECT_EQ(s.seenCaller, "jane");
  options.seenCaller = "bob";
  options.node = 7;
  s = decideSetup(options, drop, pipe()).setup;
  EXPECT_EQ(s.seenCaller, "bob");
  EXPECT_EQ(s.node, 7);
  EXPECT_TRUE(s.nodeFromOption);
  EXPECT_EQ(s.dropFileNode, 4) << "what the drop file said is kept for the sysop";
  EXPECT_EQ(decideSetup(HostOptions{}, std::nullopt, pipe()).setup.seenCaller, "")
      << "a one-door board names nobody to remember for";
}

}  // namespace
}  // namespace gag

namespace gag {
namespace {

// A caller without ANSI, as the drop file or --graphics says; and where the terminal may be
// asked whether it decodes UTF-8: only with the caller's client on the line, nothing fixing
// the character set, and ANSI to ask with.
TEST(DoorSetup, PlainTextAndTheCharsetQuestion) {
  Surroundings oneDoor = pipe();
  oneDoor.stdinIsSocket = oneDoor.stdoutIsSocket = true;
  DropFile noAnsi = door32(2, 5);
  noAnsi.ansi = false;
  DropFile ansi = door32(2, 5);
  ansi.ansi = true;
  const DropFile stdio = door32(0, -1);
  struct Case {
    const char* name;
    std::vector<const char*> args;  // options
    std::optional<DropFile> drop;
    Surroundings around;
    bool plain;
    bool askCharset;
  };
  const Case cases[] = {
      {"a board's socket, ANSI", {}, ansi, pipe(), false, true},
      {"a board's socket, no ANSI", {}, noAnsi, pipe(), true, false},
      {"no ANSI, but --graphics ansi", {"--graphics", "ansi"}, noAnsi, pipe(), false, true},
      {"ANSI, but --graphics plain", {"--graphics", "plain"}, ansi, pipe(), true, false},
      {"--local ignores the drop file's word", {"--local"}, noAnsi, terminal(false), false, false},
      {"a stdio board relays", {}, stdio, pipe(), false, false},
      {"a board the door dialled relays", {"--connect", "127.0.0.1:2323"}, ansi, pipe(), false,
       false},
      {"--charset settles it", {"--charset", "cp437"}, ansi, pipe(), false, false},
      {"a one-door board", {"--telnet"}, std::nullopt, oneDoor, false, true},
      {"a socket without telnet", {}, std::nullopt, oneDoor, false, false},
      {"a local pipe", {}, std::nullopt, pipe(), false, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"gagspinner"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {"1", "0", "0"});
    const OptionsResult parsed = parseOptions(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(parsed.error, "") << c.name;
    const DoorSetupResult r = decideSetup(parsed.options, c.drop, c.around);
    ASSERT_EQ(r.error, "") << c.name;
    EXPECT_EQ(r.setup.plainText, c.plain) << c.name;
    EXPECT_EQ(r.setup.askCharset, c.askCharset) << c.name;
  }
}

}  // namespace
}  // namespace gag
