#include "host/posix/owned_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace gag {

std::string openFailure(int error) {
  // O_NOFOLLOW says ELOOP for a link at the path itself.
  if (error == ELOOP) return "a symbolic link, which the door does not follow";
  return std::strerror(error);
}

std::string refusedForWriting(int fd, bool fifoToo) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::strerror(errno);
  if (S_ISFIFO(info.st_mode)) return fifoToo ? "" : "a FIFO, not a regular file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device, not a regular file";
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  // A second name may be a hard link to someone else's file, made to have the door write it.
  if (info.st_nlink > 1) return "a file with another name (a hard link), which the door does not write";
  return "";
}

bool isFileAtPath(int fd, const std::string& path) {
  struct stat open {}, there {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &there) == 0 &&
         open.st_dev == there.st_dev && open.st_ino == there.st_ino;
}

mode_t modeBeside(const std::string& memory) {
  struct stat info {};
  if (::lstat(memory.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    return (info.st_mode & 0666 & ~S_IWOTH) | S_IRUSR | S_IWUSR;
  }
  std::filesystem::path folder = std::filesystem::path(memory).parent_path();
  if (folder.empty()) folder = ".";
  // A folder its group may write (2775, the usual shared one) is shared by nodes that run as
  // different users of that group: they must all be able to write what the door makes there.
  if (::stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWGRP) != 0) return 0664;
  return 0644;
}

}  // namespace gag
