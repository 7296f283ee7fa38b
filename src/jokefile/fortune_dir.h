// A directory named to gagspinner-jokes stands for the fortune files in it,
// as `fortune` reads a directory: each file with strfile's NAME.dat index
// beside it. Whatever else lies there is passed over with a note.
#pragma once

#include <string>
#include <vector>

namespace gag::jokes {

/// What a directory holds for import and check.
struct FortuneDir {
  std::vector<std::string> files;  ///< Its fortune files' paths, in name order.
  std::vector<std::string> notes;  ///< One line for each thing passed over that might be meant.
};

/// The fortune files of `dir`. Indexes (.dat), hidden files and second names of a file already
/// taken (Debian's NAME.u8 links) are passed over in silence; subdirectories, other files and
/// what cannot be read get a note. A `dir` that cannot be listed gives a note and no file.
FortuneDir fortuneFilesIn(const std::string& dir);

}  // namespace gag::jokes
