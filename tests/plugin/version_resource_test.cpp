// The version resource Windows shows for the module (file properties, installers).
#include "base/text.h"
#include "base/utf8_path.h"
#include "tests/support/support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Owns the raw version block of one module. An empty block is the one sign of failure, which both
// readers test before they query. What Fixed returns points into the block, so it must not be used
// after this object is gone.
struct VersionInfo {
    std::vector<unsigned char> block;

    explicit VersionInfo(const std::wstring& path) {
        DWORD ignored = 0;
        // Size 0 means that no version data could be found. The test below then skips the read,
        // and a read that fails clears the block, so half-filled data is never queried.
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        block.resize(size);
        if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) block.clear();
    }

    const VS_FIXEDFILEINFO* Fixed() {
        void* data = nullptr;
        UINT length = 0;
        // The root query yields the fixed numeric part. The length is checked before the cast, so
        // a block too short for the structure gives null.
        if (block.empty() || !VerQueryValueW(block.data(), L"\\", &data, &length) || length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(data);
    }

    // A string value in the block's first translation, as UTF-8; "<none>" when absent.
    std::string Text(const wchar_t* name) {
        // Matches the layout of a translation entry, two 16-bit numbers with the language first.
        // The value may hold several entries; only the first is used.
        struct Translation {
            WORD language, codePage;
        };
        void* data = nullptr;
        UINT length = 0;
        if (block.empty() || !VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &data, &length) ||
            length < sizeof(Translation))
            return "<no translation>";
        const auto* t = static_cast<const Translation*>(data);
        wchar_t path[64];
        // The string table is named by language and code page, four hex digits each: 0x0409 and
        // 0x04b0 give \StringFileInfo\040904b0\FileVersion. The fixed parts take 25 units, which
        // leaves 38 for the name besides the terminator; the longest name asked for below has 16.
        swprintf(path, 64, L"\\StringFileInfo\\%04x%04x\\%ls", t->language, t->codePage, name);
        if (!VerQueryValueW(block.data(), path, &data, &length) || length == 0) return "<none>";
        return vx::WideToUtf8(static_cast<const wchar_t*>(data));
    }
};

// "1.0.0" as the resource's four 16-bit numbers, missing ones 0.
std::vector<DWORD> VersionNumbers(const std::string& text) {
    // stoul stops at the first character that is not a digit, so each part can be read from the
    // whole rest of the text. "1.2.3" gives 1, then 2 from "2.3", then 3, and the resize appends
    // 0. A part with no number, as after a trailing dot, makes stoul throw; parts after the fourth
    // are ignored.
    std::vector<DWORD> numbers;
    size_t at = 0;
    while (at <= text.size() && numbers.size() < 4) {
        numbers.push_back(std::stoul(text.substr(at)));
        const size_t dot = text.find('.', at);
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    numbers.resize(4, 0);
    return numbers;
}

TEST(VersionResource, NamesTheProductAndCarriesTheProjectVersion) {
    const std::string version = VX_PROJECT_VERSION;
    const std::vector<DWORD> numbers = VersionNumbers(version);
    // The first module's generation comes from the build, the second's is fixed, so the strings
    // with a generation in them must differ between modules when the build targets another one.
    const struct {
        const char* module;
        std::string generation;
    } modules[] = {{"VantrixPlugin", VX_TARGET_GENERATION}, {"VantrixPlugin_8_0", "8_0"}};
    for (const auto& [module, generation] : modules) {
        SCOPED_TRACE(module);
        const std::string fileName = std::string(module) + ".dll";
        VersionInfo info((vxtest::BinDir() / vx::Utf8Path(fileName)).wstring());
        const VS_FIXEDFILEINFO* fixed = info.Fixed();
        EXPECT_NE(fixed, nullptr);
        // Skips only this module, so the other one is still checked.
        if (!fixed) continue;
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
        const std::vector<DWORD> file = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                                         HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
        const std::vector<DWORD> product = {HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                                            HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)};
        EXPECT_EQ(file, numbers);
        EXPECT_EQ(product, numbers);

        // The strings carry the version as the project writes it, without padding: "1.0.0" stays
        // so here, while the numbers above are 1, 0, 0, 0.
        const struct {
            const wchar_t* name;
            std::string text;
        } values[] = {
            {L"FileVersion", version},
            {L"ProductVersion", version},
            {L"FileDescription", "Vantrix plug-in for VStitcher, host generation " + generation},
            {L"TargetGeneration", generation},
            {L"ProductName", "Vantrix for VStitcher"},
            {L"CompanyName", "Orvane"},
            {L"OriginalFilename", fileName},
            {L"InternalName", module},
        };
        for (const auto& v : values) EXPECT_EQ(info.Text(v.name), v.text) << vx::WideToUtf8(v.name);
    }
}

}  // namespace
