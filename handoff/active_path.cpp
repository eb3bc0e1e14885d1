// TEMP-PLACEHOLDER
#include "handoff/active_path.h"
namespace vx {
int VersionFromActivePath(std::wstring_view) { return -1; }
int LeadingInteger(std::wstring_view) { return 0; }
// A negative number keeps its sign, so -1 gives "-1".
std::wstring FormatDecimal(int n) { return std::to_wstring(n); }
}
