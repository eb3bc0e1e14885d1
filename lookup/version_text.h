// Reading major versions out of registry texts. Pure logic: no Windows here.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// The major version named by the active installation's folder path, or -1.
int VersionFromActivePath(std::wstring_view path);
// The leading base-10 integer as wcstol reads it (white space, sign, digits); 0 without digits.
int LeadingInteger(std::wstring_view text);
// Signed decimal text, no leading zeros, no grouping.
std::wstring FormatDecimal(int n);

}  // namespace vx
