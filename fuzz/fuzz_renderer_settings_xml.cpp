// The renderer's settings file is whatever is on disk, perhaps cut short while
// the renderer wrote it. Input: one byte choosing where to cut (its value in
// 256ths of the rest), then the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "settings/renderer_settings_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string whole(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = whole.size() * data[0] / 256;
    const std::string folder = vx::ReadTexturesDirFromRendererSettings(whole).folder;
    if (!folder.empty()) {
        VX_FUZZ_CHECK(folder.find('\\') == std::string::npos);
        VX_FUZZ_CHECK(std::string_view(folder).ends_with("VStitcher"));
    }

    // A file cut short never gives another folder than the whole file (which
    // may give none, for an error past the cut), unless the part cut away held
    // what decides: the preferred element, or the encoding (its declaration,
    // the first bytes the parser guesses from, or a wide encoding, which hides
    // the element names from this check).
    const std::string shortened = vx::ReadTexturesDirFromRendererSettings(whole.substr(0, cut)).folder;
    if (!shortened.empty() && !folder.empty() && cut >= 4 && whole.find('\0') == std::string::npos &&
        whole.find("encoding") == std::string::npos &&
        whole.find("textures_default", cut > 16 ? cut - 16 : 0) == std::string::npos)
        VX_FUZZ_CHECK(shortened == folder);
    return 0;
}
