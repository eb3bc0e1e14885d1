// Finding the installed renderer in the registry. Stateless: every call
// searches afresh and closes every key it opened before returning, so it is
// safe from any thread and sees an installer's changes at the next call.
#pragma once

#include <string>

namespace vx {

class InstallationInfo {
public:
    static InstallationInfo& Instance();

    // Each returns the value of the best installation with a major version in
    // [minVersion, maxVersion], or empty text when none is found or readable.
    std::wstring GetBinName(int minVersion, int maxVersion) const;
    // `version` receives the chosen installation's major version whenever one is
    // found, even if its BinFolder cannot be read; otherwise it is left alone.
    std::wstring GetBinFolder(int& version, int minVersion, int maxVersion) const;
    std::wstring GetResourceFolder(int minVersion, int maxVersion) const;
};

}  // namespace vx
