// Finding the installed renderer in the registry. Stateless: every call
// searches afresh and closes every key it opened before returning, so it is
// safe from any thread and sees an installer's changes at the next call.
#pragma once

#include "base/renderer_versions.h"

#include <memory>
#include <optional>
#include <string>

namespace vx {

// The binary folder of the installation chosen, and its major version, which
// is known even when its BinFolder value cannot be read or is relative.
struct InstalledBinFolder {
    int version = 0;
    std::optional<std::wstring> folder;
};

class InstallationInfo {
public:
    static InstallationInfo& Instance();

    // Each returns the value of the best installation with a major version in
    // `versions` (both ends included), or nothing when none is found, or its
    // value is unreadable, empty or relative. An installation whose BinName or
    // ResourceFolder is relative does not count as one.
    std::optional<std::wstring> GetBinName(RendererVersionRange versions) const;
    // Nothing when no installation is found.
    std::optional<InstalledBinFolder> GetBinFolder(RendererVersionRange versions) const;
    std::optional<std::wstring> GetResourceFolder(RendererVersionRange versions) const;
};

// The installation a search chose, as the calls above choose it, and where it
// is registered.
struct ChosenInstallation {
    int version = 0;
    bool forAllUsers = false;  // in HKEY_LOCAL_MACHINE rather than HKEY_CURRENT_USER
    // The value asked for; nothing when it is unreadable, empty or relative,
    // which the calls above answer as "not found".
    std::optional<std::wstring> value;
};

// Several questions about the installations at one moment, each answered as
// InstallationInfo answers it, with each key and file examined once for all of
// them. Reads afresh like any lookup; nothing is kept once the survey is gone.
class InstallationSurvey {
public:
    InstallationSurvey();
    ~InstallationSurvey();
    InstallationSurvey(const InstallationSurvey&) = delete;
    InstallationSurvey& operator=(const InstallationSurvey&) = delete;

    // Nothing when no installation of `versions` is found.
    std::optional<ChosenInstallation> BinName(RendererVersionRange versions);
    std::optional<ChosenInstallation> BinFolder(RendererVersionRange versions);
    std::optional<ChosenInstallation> ResourceFolder(RendererVersionRange versions);

    struct Memo;

private:
    std::optional<ChosenInstallation> Find(const wchar_t* valueName, RendererVersionRange versions);

    std::unique_ptr<Memo> memo_;
};

}  // namespace vx
