#include "lookup/installation_info.h"

#include "base/file_system.h"
#include "base/path_append.h"
#include "base/registry.h"
#include "base/registry_root.h"
#include "base/text.h"
#include "base/unique_handle.h"
#include "lookup/renderer_registry_names.h"
#include "lookup/version_text.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vx {

namespace {

// Values are read as UTF-16 text up to the first NUL, whatever type the
// registry reports, unexpanded; a value that does not fit is unreadable.
// Deciding whether a key is valid reads up to 2048 bytes; the chosen key's
// final values, up to MAX_PATH UTF-16 units: 520 bytes. Both include the terminator.
constexpr StringRead kValidateRead{RegistryTypes::Any, 2048};
constexpr StringRead kResultRead{RegistryTypes::Any, MAX_PATH * sizeof(wchar_t)};

// An open version key, the major version it stands for and the hive it is in.
struct Candidate {
    UniqueHKey key;
    int version = 0;
    HKEY hive = nullptr;
};

// What a search has learnt of one hive's maker key, each fact read when first
// needed, whichever range asks it.
struct MakerFacts {
    std::optional<bool> present;
    std::optional<std::optional<std::wstring>> activePath, versionValue;
    std::optional<std::optional<DWORD>> longestSubkey;  // nothing inside: the key reports no sizes
    std::optional<DWORD> subkeys;
    std::optional<std::vector<int>> versionKeys;  // of any version, newest first
};

// What one search has learnt of one hive so far. Broken installations tend to
// repeat (the same key named by the active path, the version value and the
// scan; many keys naming one removed program), so each key and each file is
// examined once per search; nothing outlives the search. One hive's memo is
// used by one thread at a time.
struct HiveMemo {
    std::set<std::wstring> invalidKeys, validKeys;
    std::map<std::wstring, bool> openable, directories;
    MakerFacts maker;

    bool Openable(const std::wstring& path) {
        const auto [at, fresh] = openable.try_emplace(path, false);
        if (fresh) at->second = CanOpenForReading(path);
        return at->second;
    }
    bool Directory(const std::wstring& path) {
        const auto [at, fresh] = directories.try_emplace(path, false);
        if (fresh) at->second = IsDirectory(path);
        return at->second;
    }
};

struct SearchMemo {
    HiveMemo user, machine;
    HiveMemo& For(HKEY hive) { return hive == HKEY_LOCAL_MACHINE ? machine : user; }
};

// Every place on disk the installation names must be named in full: a relative
// one would be found against whatever the host's current folder happens to be
// (and a program then along PATH), so that folder would choose the renderer, its
// settings file, where garments are exported and where the log goes.
bool IsAbsolutePath(const std::wstring& path) { return IsAbsoluteFolder(WideToUtf8(path)); }

// Opens the key when its executable can be opened and its resource folder is a
// folder; the cheapest checks come first, and the first failure ends the test.
UniqueHKey ValidateVersionKey(HKEY hive, const std::wstring& keyPath, HiveMemo& memo) {
    if (memo.invalidKeys.count(keyPath)) return {};
    UniqueHKey key = OpenKey(hive, keyPath.c_str(), KEY_READ);
    if (!key || memo.validKeys.count(keyPath)) return key;
    const auto valid = [&] {
        const std::optional<std::wstring> binName = TryReadString(key.get(), nullptr, kBinNameValue, kValidateRead);
        if (!binName || !IsAbsolutePath(*binName) || !memo.Openable(*binName)) return false;
        const std::optional<std::wstring> resourceFolder =
            TryReadString(key.get(), nullptr, kResourceFolderValue, kValidateRead);
        return resourceFolder && IsAbsolutePath(*resourceFolder) && memo.Directory(*resourceFolder);
    };
    if (!valid()) {
        key.reset();
        memo.invalidKeys.insert(keyPath);
    } else {
        memo.validKeys.insert(keyPath);
    }
    return key;
}

// The major versions of the version keys present below the maker key, newest
// first; a key counts only when its name is exactly the one a version's key
// path spells (registry names ignore case). `longest` is the longest subkey
// name the key reported, in UTF-16 units.
std::vector<int> VersionKeysPresent(HKEY maker, DWORD longest) {
    std::vector<int> versions;
    for (const std::wstring& name : SubkeyNames(maker, longest)) {
        const std::wstring_view text(name);
        if (text.size() <= VersionKeyPrefix.size() ||
            ::CompareStringOrdinal(text.data(), static_cast<int>(VersionKeyPrefix.size()), VersionKeyPrefix.data(),
                                   static_cast<int>(VersionKeyPrefix.size()), TRUE) != CSTR_EQUAL)
            continue;
        const std::wstring_view number = text.substr(VersionKeyPrefix.size());
        const int version = LeadingInteger(number);
        if (FormatDecimal(version) == number) versions.push_back(version);
    }
    std::sort(versions.begin(), versions.end(), std::greater<>());
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    return versions;
}

// A hive's maker key as one search sees it: opened only when a fact that the
// memo does not hold yet is asked, and closed with this object.
class MakerKey {
public:
    MakerKey(HKEY hive, MakerFacts& facts) : hive_(hive), facts_(facts) {}

    bool Present() {
        if (!facts_.present) facts_.present = Handle() != nullptr;
        return *facts_.present;
    }
    const std::optional<std::wstring>& ActivePath() { return Text(facts_.activePath, kActivePathValue); }
    const std::optional<std::wstring>& VersionValue() { return Text(facts_.versionValue, kActiveVersionValue); }
    // How many subkeys it has, and the longest name; nothing when it does not say.
    std::optional<DWORD> Subkeys() {
        if (!facts_.longestSubkey) {
            const std::optional<SubkeyCount> count = Handle() ? CountSubkeys(Handle()) : std::nullopt;
            facts_.longestSubkey = count ? std::optional<DWORD>(count->longestName) : std::nullopt;
            facts_.subkeys = count ? count->subkeys : 0;
        }
        if (!*facts_.longestSubkey) return std::nullopt;
        return facts_.subkeys;
    }
    // The version keys present in the range, newest first; after Subkeys().
    std::vector<int> VersionKeys(int minVersion, int maxVersion) {
        if (!facts_.versionKeys)
            facts_.versionKeys =
                Handle() ? VersionKeysPresent(Handle(), facts_.longestSubkey->value_or(0)) : std::vector<int>();
        std::vector<int> inRange;
        for (const int v : *facts_.versionKeys)
            if (minVersion <= v && v <= maxVersion) inRange.push_back(v);
        return inRange;
    }

private:
    HKEY Handle() {
        if (!opened_) {
            key_ = OpenKey(hive_, MakerRegistryRoot.c_str(), KEY_READ);
            opened_ = true;
        }
        return key_.get();
    }
    const std::optional<std::wstring>& Text(std::optional<std::optional<std::wstring>>& fact, const wchar_t* name) {
        if (!fact) fact = Handle() ? TryReadString(Handle(), nullptr, name, kValidateRead) : std::nullopt;
        return *fact;
    }

    HKEY hive_;
    MakerFacts& facts_;
    UniqueHKey key_;
    bool opened_ = false;
};

// The active installation, else the one the version value names, as long as
// it lies in the range; only then the newest valid one in the range. Each
// source is consulted only when the ones before it gave nothing acceptable.
std::optional<Candidate> FindInHive(HKEY hive, int minVersion, int maxVersion, HiveMemo& memo) {
    MakerKey maker(hive, memo.maker);
    if (!maker.Present()) return std::nullopt;  // no maker key: no active path, no version value, nothing to scan
    const auto inRange = [&](int v) { return minVersion <= v && v <= maxVersion; };
    // The candidate of that version whose key lies at that path, if the key validates.
    const auto validated = [&](int version, const std::wstring& keyPath) -> std::optional<Candidate> {
        if (UniqueHKey key = ValidateVersionKey(hive, keyPath, memo)) return Candidate{std::move(key), version, hive};
        return std::nullopt;
    };

    if (const std::optional<std::wstring>& text = maker.ActivePath()) {
        const int version = VersionFromActivePath(*text);
        if (inRange(version))
            if (auto found = validated(version, VersionKeyPath(version))) return found;
    }
    if (const std::optional<std::wstring>& text = maker.VersionValue()) {
        const std::wstring_view name(*text);
        const size_t space = name.find(L' ');
        const int version = LeadingInteger(space == std::wstring_view::npos ? name : name.substr(space + 1));
        if (version > 0 && inRange(version))
            if (auto found = validated(version, MakerRegistryRoot + *text)) return found;
    }
    if (minVersion > maxVersion) return std::nullopt;
    // Listing the keys that exist costs one call per key; trying every version of
    // the range costs one per version. Whichever is fewer; a narrow range is not
    // worth the question.
    constexpr long long kNarrowRange = 8;
    const long long width = static_cast<long long>(maxVersion) - minVersion + 1;
    if (width > kNarrowRange) {
        if (const std::optional<DWORD> subkeys = maker.Subkeys(); subkeys && static_cast<long long>(*subkeys) < width) {
            for (const int version : maker.VersionKeys(minVersion, maxVersion))
                if (auto found = validated(version, VersionKeyPath(version))) return found;
            return std::nullopt;
        }
    }
    // Counting down in 64 bits keeps minVersion == INT_MIN from looping forever.
    for (long long v = maxVersion; v >= minVersion; --v)
        if (auto found = validated(static_cast<int>(v), VersionKeyPath(static_cast<int>(v)))) return found;
    return std::nullopt;
}

// The higher version wins across hives; on a tie the current user's. `inHive`
// gives a hive's choice.
template <typename InHive>
std::optional<Candidate> ChooseAcrossHives(InHive&& inHive) {
    Candidate best;
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        std::optional<Candidate> found = inHive(hive);
        if (found && found->version > best.version) best = std::move(*found);
    }
    if (!best.key) return std::nullopt;
    return best;
}

// The value of the chosen installation; an empty or relative value names nothing
// either (each value asked for here is a place on disk).
std::optional<std::wstring> ReadResult(const Candidate& found, const wchar_t* valueName) {
    std::optional<std::wstring> text = TryReadString(found.key.get(), nullptr, valueName, kResultRead);
    if (text && !IsAbsolutePath(*text)) return std::nullopt;
    return text;
}

}  // namespace

InstallationInfo& InstallationInfo::Instance() {
    static InstallationInfo instance;
    return instance;
}

// Each a survey of one question: the same search, with nothing kept once it is answered.
std::optional<std::wstring> InstallationInfo::GetBinName(RendererVersionRange versions) const {
    const std::optional<ChosenInstallation> found = InstallationSurvey().BinName(versions);
    return found ? found->value : std::nullopt;
}

std::optional<InstalledBinFolder> InstallationInfo::GetBinFolder(RendererVersionRange versions) const {
    const std::optional<ChosenInstallation> found = InstallationSurvey().BinFolder(versions);
    if (!found) return std::nullopt;
    return InstalledBinFolder{found->version, found->value};
}

std::optional<std::wstring> InstallationInfo::GetResourceFolder(RendererVersionRange versions) const {
    const std::optional<ChosenInstallation> found = InstallationSurvey().ResourceFolder(versions);
    return found ? found->value : std::nullopt;
}

// The survey's memo: what each hive's keys and files were found to be.
struct InstallationSurvey::Memo : SearchMemo {};

InstallationSurvey::InstallationSurvey() : memo_(std::make_unique<Memo>()) {}
InstallationSurvey::~InstallationSurvey() = default;

std::optional<ChosenInstallation> InstallationSurvey::Find(const wchar_t* valueName, RendererVersionRange versions) {
    const std::optional<Candidate> found = ChooseAcrossHives(
        [&](HKEY hive) { return FindInHive(hive, versions.lowest, versions.highest, memo_->For(hive)); });
    if (!found) return std::nullopt;
    return ChosenInstallation{found->version, found->hive == HKEY_LOCAL_MACHINE, ReadResult(*found, valueName)};
}

std::optional<ChosenInstallation> InstallationSurvey::BinName(RendererVersionRange versions) {
    return Find(kBinNameValue, versions);
}

std::optional<ChosenInstallation> InstallationSurvey::BinFolder(RendererVersionRange versions) {
    return Find(kBinFolderValue, versions);
}

std::optional<ChosenInstallation> InstallationSurvey::ResourceFolder(RendererVersionRange versions) {
    return Find(kResourceFolderValue, versions);
}

}  // namespace vx
