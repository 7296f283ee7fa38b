// A one-node board for the Windows door's end-to-end tests, run under wine:
//   board.exe [--minutes=N] WORKDIR DOOR.EXE [DOOR ARGS...]
// It listens on 127.0.0.1, prints "listening on PORT" and waits for one
// caller, writes WORKDIR\DOOR32.SYS naming the caller's socket handle, and
// starts the door with "-D WORKDIR\DOOR32.SYS" and the handle inherited, as
// Windows boards do. Once the door has ended it sends "board: back at the
// board" on its own copy of the socket, prints "door exit N" and exits with
// the door's status, or with 100 + step when a step of its own failed.
// --minutes gives the caller's time left in the drop file (default 30).
// Winsock before windows.h, which would otherwise bring in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>
// (a block of its own, so that sorting keeps it after Winsock)
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

int failed(int step, const char* what) {
  std::printf("board: %s failed (%d / %lu)\n", what, WSAGetLastError(), GetLastError());
  std::fflush(stdout);
  return 100 + step;
}

// The argument as the door's command line wants it: quoted when it holds a space.
std::string quoted(const std::string& arg) {
  return arg.find_first_of(" \t") == std::string::npos && !arg.empty() ? arg : '"' + arg + '"';
}

}  // namespace

int main(int argc, char** argv) {
  std::string minutes = "30";
  if (argc > 1 && std::string(argv[1]).starts_with("--minutes=")) {
    minutes = std::string(argv[1]).substr(10);
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: board [--minutes=N] WORKDIR DOOR.EXE [ARGS...]\n");
    return 2;
  }
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return failed(1, "WSAStartup");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return failed(2, "listen");
  }
  std::printf("listening on %d\n", ntohs(address.sin_port));
  std::fflush(stdout);

  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return failed(3, "accept");
  closesocket(listener);
  // The listener is not for the door: only the caller's socket is inherited.
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT,
                            HANDLE_FLAG_INHERIT)) {
    return failed(4, "SetHandleInformation");
  }

  const std::string dropFile = std::string(argv[1]) + "\\DOOR32.SYS";
  {
    std::ofstream drop(dropFile, std::ios::binary);
    drop << "2\r\n"
         << static_cast<unsigned long long>(caller) << "\r\n"
         << "38400\r\nTest Board\r\n1\r\nJane Caller\r\nJane\r\n255\r\n"
         << minutes << "\r\n1\r\n1\r\n";
    if (!drop) return failed(5, "writing DOOR32.SYS");
  }

  std::string commandLine = quoted(argv[2]) + " -D " + quoted(dropFile);
  for (int i = 3; i < argc; ++i) commandLine += " " + quoted(argv[i]);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, argv[1],
                      &startup, &process)) {
    return failed(6, "CreateProcess");
  }
  WaitForSingleObject(process.hThread, 0);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);

  // The board goes on with its caller on the socket the door was handed. An inherited handle
  // may not send in every Winsock, but the board's own always does.
  const char back[] = "board: back at the board\r\n";
  if (send(caller, back, sizeof back - 1, 0) != static_cast<int>(sizeof back - 1)) {
    std::printf("door exit %lu\n", status);
    return failed(7, "send after the door");
  }
  std::printf("door exit %lu\n", status);
  std::fflush(stdout);
  shutdown(caller, SD_SEND);
  closesocket(caller);
  WSACleanup();
  return static_cast<int>(status);
}
