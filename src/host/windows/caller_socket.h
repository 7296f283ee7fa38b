// The caller's socket, handed over by the board as an inherited handle. The
// door works on a copy of its own: some Winsock layers answer only recv and
// select on an inherited handle, while a copy made with WSADuplicateSocketW
// answers everything. The board's handle is never closed or shut down, so the
// board can go on with the caller after the door.
#pragma once

#include <winsock2.h>

#include <cstddef>
#include <string>

namespace gag {

/// Whether `handle` names a connected stream socket (not a listening or datagram one).
bool isCallerSocket(int handle);

/// The address and port at the other end of socket `handle`: "192.0.2.7:40112",
/// "[2001:db8::1]:40112" (an IPv4 caller of an IPv6 socket as IPv4); empty when it has none.
std::string callerSocketPeer(int handle);

class CallerSocket {
 public:
  CallerSocket() = default;
  CallerSocket(const CallerSocket&) = delete;
  CallerSocket& operator=(const CallerSocket&) = delete;
  ~CallerSocket() { close(); }

  /// Makes the door's own non-blocking copy of `handle`; false, with a reason, when it cannot.
  bool open(int handle, std::string* error);
  /// Signalled when the caller sent something, hung up, or there is room to send.
  HANDLE event() const { return event_; }
  /// Reads what the caller sent without waiting: > 0 bytes, 0 at the caller's end,
  /// -1 when nothing waits.
  int receive(char* buffer, std::size_t size);
  /// Sends what it can without waiting: bytes taken, 0 when there is no room, -1 when gone.
  int send(const char* data, std::size_t size);
  /// Takes the events that set event(); true when the caller sent something or hung up.
  bool takeEvents();
  /// Closes the door's copy and puts the shared socket back into blocking mode.
  void close();

 private:
  SOCKET socket_ = INVALID_SOCKET;
  HANDLE event_ = nullptr;
  bool started_ = false;
};

}  // namespace gag
