// A garment name made safe to use as one file name inside the chosen folder.
// Pure logic: no Windows here.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// Characters Windows forbids in a file name (< > : " / \ | ? * and control
// characters) and bytes that are not valid UTF-8 become "_"; a name that is
// empty or a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with
// superscript one, two or three for the digit, any case, also followed by an
// extension) gets a leading "_". Anything else, non-ASCII included, is kept byte
// for byte.
std::string CleanFileName(std::string_view name);

}  // namespace vx
