/*
 * Does the system work under the end-to-end tests: turns failed calls into exceptions that carry
 * errno, owns descriptors, builds and compares terminal settings, and shares numbered tasks among
 * threads. Both altered pty settings start from freshPtySettings, so whatever they do not touch
 * stays as this machine sets it.
 */
#include "test_support.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace gag::test {

void failWithErrno(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

int checked(int result, const char* what) {
  if (result < 0) failWithErrno(what);
  return result;
}

Ms left(Clock::time_point until) {
  // The cast drops part milliseconds, so 0.9 ms to go already counts as 0.
  return std::max(Ms{0}, std::chrono::duration_cast<Ms>(until - Clock::now()));
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this check a move onto itself would close the very descriptor it is meant to keep.
  if (this != &other) {
    reset();
    // The source is left at -1, so its destructor does not close the descriptor now held here.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string termiosDifference(const termios& a, const termios& b) {
  std::string out;
  auto field = [&out](const char* name, unsigned long x, unsigned long y) {
    if (x == y) return;
    char line[96];
    std::snprintf(line, sizeof line, "%s 0%lo vs 0%lo; ", name, x, y);
    out += line;
  };
  field("c_iflag", a.c_iflag, b.c_iflag);
  field("c_oflag", a.c_oflag, b.c_oflag);
  field("c_cflag", a.c_cflag, b.c_cflag);
  field("c_lflag", a.c_lflag, b.c_lflag);
  field("c_line", a.c_line, b.c_line);
  field("input speed", cfgetispeed(&a), cfgetispeed(&b));
  field("output speed", cfgetospeed(&a), cfgetospeed(&b));
  for (size_t i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) out += "c_cc[" + std::to_string(i) + "] differs; ";
  }
  return out;
}

void runInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::exception_ptr firstError;
  auto worker = [&] {
    // The atomic step gives each index to one worker only. A task that throws does not end the
    // loop: the remaining indices still run, and just the first exception is kept.
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        task(i);
      } catch (...) {
        const std::scoped_lock hold(lock);
        if (!firstError) firstError = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  // Eight threads for three tasks become three. With a count of 0 one thread still starts, finds
  // index 0 out of range and ends.
  const unsigned n = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(count)));
  for (unsigned i = 0; i < n; ++i) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  // Comes after the joins, since destroying a thread that is still joinable ends the program.
  if (firstError) std::rethrow_exception(firstError);
}

int unreadBytes(int fd) {
  int bytes = 0;
  return ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

termios freshPtySettings() {
  int master = -1, slave = -1;
  // Stays zeroed, and is returned so, when openpty fails.
  termios t{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(slave, &t);
    close(master);
    close(slave);
  }
  return t;
}

termios unusualPtySettings() {
  termios t = freshPtySettings();
  t.c_iflag |= ICRNL | IXON | IXANY | IMAXBEL;
  t.c_oflag |= OPOST | ONLCR | TAB3;
  t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
  t.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  // VMIN and VTIME govern reads only while ICANON is off, so in these settings they are just
  // values to be carried along.
  t.c_cc[VMIN] = 5;
  t.c_cc[VTIME] = 3;
  // Ctrl-X interrupts and backspace erases, in place of the usual Ctrl-C and DEL.
  t.c_cc[VINTR] = 0x18;
  t.c_cc[VERASE] = 0x08;
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
  return t;
}

termios cookedPtySettings() {
  termios t = freshPtySettings();
  t.c_iflag |= ICRNL;
  t.c_lflag |= ICANON | ECHO | ISIG;
  t.c_oflag |= OPOST | ONLCR;
  return t;
}

}  // namespace gag::test
