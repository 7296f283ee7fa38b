// gagspinner-jokes: checks joke files, imports fortune files for the door, and
// tells from the door's log how often each joke was shown.
// Only the files and the standard streams live here; what is read and written
// is decided in jokes/.
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "jokefile/check_wording.h"
#include "jokefile/file_check.h"
#include "jokefile/fortune_dir.h"
#include "jokefile/importer.h"
#include "jokefile/log_stats.h"
#include "build_id.h"
#include "jokefile/tool_options.h"
#include "wire/log_text.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// What the tool prints of a file's name or contents, shown by the log line's rule: nothing a
// joke file, a log or a name holds acts as a control on the sysop's terminal.
std::string shown(std::string_view text) { return gag::plainText(text); }

bool isStrfileIndex(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0;
}

// Whether `name` is a file already in `earlier` under another name or the same one: Debian links
// each fortune file as NAME.u8 too, so a wildcard over the directory names every file twice.
bool readEarlier(const std::string& name, const std::vector<std::string>& earlier) {
  if (name == "-") return false;
  for (const std::string& other : earlier) {
    std::error_code error;
    if (other != "-" && std::filesystem::equivalent(other, name, error)) return true;
  }
  return false;
}

void complain(const std::string& name, int error) {
  std::fprintf(stderr, "gagspinner-jokes: %s: %s\n",
               name == "-" ? "standard input" : shown(name).c_str(),
               std::strerror(error));
}

// Reads the file `name` (standard input for "-") to its end in chunks handed to `take`;
// false, with the reason on stderr, when it cannot be opened or read. Plain stdio, so the tool
// builds wherever the door does.
template <typename Take>
bool readFile(const std::string& name, Take take) {
  const bool standardInput = name == "-";
  std::FILE* file = standardInput ? stdin : std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    complain(name, errno);
    return false;
  }
  static std::vector<char> buffer(kChunk);
  bool ok = true;
  while (true) {
    errno = 0;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    if (got > 0) take(std::string_view(buffer.data(), got));
    if (got < buffer.size()) {
      if (std::ferror(file)) {
        complain(name, errno != 0 ? errno : EIO);
        ok = false;
      }
      break;
    }
  }
  if (!standardInput) std::fclose(file);
  return ok;
}

// The files named, each directory among them standing for the fortune files in it (what else
// it holds gets a note on stderr).
std::vector<std::string> filesNamed(const std::vector<std::string>& names) {
  std::vector<std::string> files;
  for (const std::string& name : names) {
    std::error_code error;
    if (name == "-" || !std::filesystem::is_directory(name, error)) {
      files.push_back(name);
      continue;
    }
    const gag::jokes::FortuneDir dir = gag::jokes::fortuneFilesIn(name);
    for (const std::string& note : dir.notes) {
      std::fprintf(stderr, "gagspinner-jokes: note: %s\n", shown(note).c_str());
    }
    if (dir.files.empty()) {
      std::fprintf(stderr, "gagspinner-jokes: note: %s holds no fortune file\n",
                   shown(name).c_str());
    }
    files.insert(files.end(), dir.files.begin(), dir.files.end());
  }
  return files;
}

// "1 joke", "2 jokes".
std::string countOf(unsigned long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The door reads only a regular file (a FIFO would block it, a device never ends), so check
// refuses the rest before it opens them, which for a FIFO would block already.
bool regularOrStdin(const std::string& name) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(name, error);
  if (name == "-" || error || std::filesystem::is_regular_file(status)) return true;  // fopen says
  if (std::filesystem::is_directory(status)) {
    complain(name, EISDIR);
  } else {
    std::fprintf(stderr, "gagspinner-jokes: %s: not a regular file (the door reads only regular "
                 "files)\n", shown(name).c_str());
  }
  return false;
}

int check(const gag::jokes::ToolOptions& options) {
  bool unreadable = false;
  bool found = false;
  for (const std::string& name : filesNamed(options.files)) {
    const std::string file = name == "-" ? "<stdin>" : shown(name);
    gag::jokes::FileChecker checker(options.charset, [&](const gag::jokes::Finding& f) {
      std::printf("%s:%llu: %s: %s\n", file.c_str(), static_cast<unsigned long long>(f.line),
                  f.warning ? "warning" : "note", shown(f.message).c_str());
    });
    if (!regularOrStdin(name) ||
        !readFile(name, [&](std::string_view bytes) { checker.feed(bytes); })) {
      unreadable = true;
      continue;
    }
    checker.finish();
    std::printf("%s: %s\n", file.c_str(), shown(checker.summary()).c_str());
    if (const std::string shares = checker.shares(); !shares.empty()) {
      std::printf("%s: %s\n", file.c_str(), shown(shares).c_str());
    }
    found = found || checker.warnings() > 0;
  }
  if (std::fflush(stdout) != 0) return 2;
  return unreadable ? 2 : found ? 1 : 0;
}

int import(const gag::jokes::ToolOptions& options) {
  gag::jokes::ImportSettings settings;
  settings.from = options.from;
  settings.charset = options.charset;
  settings.width = options.width;
  settings.maxRows = options.maxRows;
  settings.utf8Output = options.utf8Output;
  bool writeFailed = false;
  gag::jokes::JokeImporter importer(settings, [&](std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) writeFailed = true;
  });
  std::vector<std::string> names;
  for (const std::string& name : filesNamed(options.files)) {
    if (!isStrfileIndex(name) && !readEarlier(name, names)) names.push_back(name);
  }
  if (names.empty()) {
    std::fprintf(stderr,
                 "gagspinner-jokes: nothing to import: no FILE is a fortune file (strfile's .dat "
                 "indexes and directories without fortune files are passed over)\n");
    return 2;
  }
  importer.writeHeading(names);
  bool unreadable = false;
  for (const std::string& name : names) {
    importer.startFile();
    if (!readFile(name, [&](std::string_view bytes) { importer.feed(bytes); })) unreadable = true;
    importer.endFile();
    if (const auto guess = importer.codePageGuess()) {
      std::fprintf(stderr, "gagspinner-jokes: note: %s\n",
                   gag::jokes::importCodePageNote(name == "-" ? "standard input" : name,
                                                  guess->page, guess->letters, guess->highBytes)
                       .c_str());
    }
  }
  if (std::fflush(stdout) != 0 || writeFailed) {
    std::fprintf(stderr, "gagspinner-jokes: cannot write the joke file: %s\n",
                 std::strerror(errno));
    return 2;
  }
  const unsigned long long jokes = importer.jokes();
  std::fprintf(stderr, "gagspinner-jokes: %s written (JOKE_COUNT %llu)\n",
               countOf(jokes, "joke", "jokes").c_str(), jokes < 32767 ? jokes : 32767ULL);
  if (importer.tooWide() > 0) {
    std::fprintf(stderr,
                 "gagspinner-jokes: %s left out: %s a drawing or table wider than %d columns, "
                 "which rows of the screen would break apart\n",
                 countOf(importer.tooWide(), "joke", "jokes").c_str(),
                 importer.tooWide() == 1 ? "it holds" : "each holds", options.width - 1);
  }
  if (importer.nothingToShow() > 0) {
    std::fprintf(stderr,
                 "gagspinner-jokes: %s left out: nothing to show once control codes, escape "
                 "sequences and marks are taken out\n",
                 countOf(importer.nothingToShow(), "joke", "jokes").c_str());
  }
  if (importer.tooTall() > 0) {
    std::fprintf(stderr, "gagspinner-jokes: %s of more than %s left out (--max-rows %d)\n",
                 countOf(importer.tooTall(), "joke", "jokes").c_str(),
                 countOf(static_cast<unsigned long long>(options.maxRows), "row", "rows").c_str(),
                 options.maxRows);
  }
  if (const std::string note = importer.replacedNote(); !note.empty()) {
    std::fprintf(stderr, "gagspinner-jokes: %s\n", shown(note).c_str());
  }
  return unreadable ? 2 : 0;
}

// Reads the log `name` (standard input for "-") to its end in chunks handed to `take`, a
// gzip-compressed one (a rotated log.1.gz) as its text: zlib reads any other file as it is.
template <typename Take>
bool readLog(const std::string& name, Take take) {
  const bool standardInput = name == "-";
  const int fd = standardInput ? ::dup(0) : -1;
  gzFile file = standardInput ? (fd >= 0 ? gzdopen(fd, "rb") : nullptr) : gzopen(name.c_str(), "rb");
  if (file == nullptr) {
    complain(name, errno != 0 ? errno : ENOMEM);
    return false;
  }
  static std::vector<char> buffer(kChunk);
  bool ok = true;
  for (;;) {
    const int got = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got > 0) take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (got < 0) {
      int code = 0;
      const char* why = gzerror(file, &code);
      std::fprintf(stderr, "gagspinner-jokes: %s: %s\n",
                   standardInput ? "standard input" : shown(name).c_str(),
                   code == Z_ERRNO ? std::strerror(errno) : why);
      ok = false;
      break;
    }
    if (got == 0) {
      // A compressed log cut short reads to where it ends, then says so.
      int code = 0;
      const char* why = gzerror(file, &code);
      if (code != Z_OK && code != Z_BUF_ERROR) {
        std::fprintf(stderr, "gagspinner-jokes: %s: %s\n", shown(name).c_str(), why);
        ok = false;
      } else if (code == Z_BUF_ERROR) {
        std::fprintf(stderr, "gagspinner-jokes: %s: the compressed log is cut short\n",
                     shown(name).c_str());
        ok = false;
      }
      break;
    }
  }
  gzclose(file);
  return ok;
}

int stats(const gag::jokes::ToolOptions& options) {
  gag::jokes::LogStats stats;
  bool unreadable = false;
  for (const std::string& name : options.files) {
    // A FIFO would hold the tool for ever and a device never ends: refused as check does.
    if (!regularOrStdin(name) ||
        !readLog(name, [&](std::string_view bytes) { stats.feed(bytes); })) {
      unreadable = true;
    }
    stats.finish();
  }
  std::fputs(stats.report().c_str(), stdout);
  if (std::fflush(stdout) != 0) return 2;
  return unreadable ? 2 : 0;
}

int run(int argc, char** argv) {
#if defined(_WIN32)
  // Joke files are bytes: no CR LF or ^Z handling by the C library on either stream.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const gag::jokes::ToolOptionsResult parsed = gag::jokes::parseToolOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", shown(parsed.error).c_str());
    return 2;
  }
  using Command = gag::jokes::ToolOptions::Command;
  switch (parsed.options.command) {
    case Command::kHelp:
      return std::printf("%s", gag::jokes::toolUsage().c_str()) < 0 ? 2 : 0;
    case Command::kVersion:
      return std::printf("gagspinner-jokes %s (commit %s, built for %s)\n", GAG_VERSION, GAG_COMMIT,
                         GAG_PLATFORM) < 0
                 ? 2
                 : 0;
    case Command::kCheck:
      return check(parsed.options);
    case Command::kImport:
      return import(parsed.options);
    case Command::kStats:
      return stats(parsed.options);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("gagspinner-jokes: out of memory\n", stderr);
  }
  return 2;
}
