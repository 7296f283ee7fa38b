#include "launch/dropfile.h"

#include <string>
#include <vector>

#include "launch/dropfile_fields.h"
#include "launch/dropfile_formats.h"

namespace gag {

// The formats known by name are told by the file's name, as boards name them; the
// others by their first line, so that a DOOR.SYS saved under another name still reads.
DropFileResult parseDropFile(std::string_view content, std::string_view path,
                             const DropContext& context) {
  if (content.size() > kMaxDropFileBytes)
    return dropFileFailure(path, "is too large (over 64 KiB)");
  DropInput input{path, fileNameOf(path), content, {}, context};
  const DropFormatRow* row = dropFormatNamed(input.fileName);
  if (row != nullptr && row->toldBy != DropToldBy::kName) row = nullptr;
  if (row == nullptr || row->layout == DropLayout::kText) {
    if (content.find('\0') != std::string_view::npos) {
      return dropFileFailure(path, "holds binary data (NUL bytes), not text");
    }
    input.lines = dropLines(content);
    if (input.lines.empty()) return dropFileFailure(path, "is empty");
  }
  for (const DropFormatRow& candidate : dropFormats()) {
    if (row != nullptr) break;
    if (candidate.toldBy == DropToldBy::kContent && candidate.looksLike(input.lines[0])) {
      row = &candidate;
    }
  }
  if (row == nullptr) {
    // Both lists from the table, so a new format is named here by its row alone.
    std::vector<std::string_view> byContent;
    std::string byName;
    for (const DropFormatRow& candidate : dropFormats()) {
      if (candidate.toldBy == DropToldBy::kContent) {
        byContent.push_back(candidate.name);
      } else {
        byName += (byName.empty() ? "" : ", ") + std::string(candidate.name);
      }
    }
    std::string firstLine;
    for (std::size_t i = 0; i < byContent.size(); ++i) {
      firstLine += (i == 0 ? "" : i + 1 == byContent.size() ? " nor " : ", ");
      firstLine += byContent[i];
    }
    return dropFileFailure(path, (byContent.size() > 1 ? "is neither " : "is not ") + firstLine +
                                     " (line 1 is " + quoted(input.lines[0]) +
                                     "), and its name is none of " + byName);
  }
  return row->parse(input);
}

}  // namespace gag
