// TEMP-PLACEHOLDER
#include "handoff/installation_info.h"
namespace vx {
InstallationInfo& InstallationInfo::Instance() { static InstallationInfo i; return i; }
std::wstring InstallationInfo::GetBinName(int, int) const { return {}; }
std::wstring InstallationInfo::GetBinFolder(int&, int, int) const { return {}; }
std::wstring InstallationInfo::GetResourceFolder(int, int) const { return {}; }
}
