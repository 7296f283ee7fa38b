// Whole numbers as people and boards write them in text: the one decimal
// reader behind the door's options, its drop files and the joke-file tool.
#pragma once

#include <limits>
#include <optional>
#include <string_view>

namespace gag {

/// The number `text` is, all of it (an optional '-' and decimal digits), within
/// [minimum, maximum]; nullopt for anything else, blanks and '+' included.
std::optional<int> parseWholeNumber(std::string_view text,
                                    int minimum = std::numeric_limits<int>::min(),
                                    int maximum = std::numeric_limits<int>::max());

/// Whether `text` is one or more decimal digits and nothing else: a count, however large.
bool isDigits(std::string_view text);

}  // namespace gag
