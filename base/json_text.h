// Writing texts into JSON documents. Pure logic: no Windows here.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// What JSON requires of a string's content: quote, backslash and control
// characters escaped, everything else (UTF-8 included) as it stands.
void AppendJsonEscaped(std::string& out, std::string_view text);

// The text as a JSON string, quotes included, escaped as above; bytes that are
// not valid UTF-8 become U+FFFD, so the document is valid UTF-8 whatever the
// text held.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace vx
