// Walking UTF-8 text byte by byte. Pure logic: no Windows here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

// Length of the valid UTF-8 sequence that starts at text[at] (1 for ASCII), or 0
// when the bytes there are not valid UTF-8 (overlong forms and surrogates included).
size_t Utf8SequenceLength(std::string_view text, size_t at);

// The text with every byte that is not part of a valid UTF-8 sequence replaced.
std::string ValidUtf8(std::string_view text, char replacement);

}  // namespace vx
