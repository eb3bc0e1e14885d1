// What the stand-in renderer publishes, and how its behaviour is chosen. Pure logic:
// no Windows calls, so it reads the same in the renderer, the live-link stand-in and tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// One renderer run, as chosen by VXSTANDIN_RENDERER (see README.md).
struct RendererBehaviour {
    enum class Arrival { Instant, Delay, Never, Exit };
    Arrival arrival = Arrival::Instant;
    int delayMs = 0;         // Arrival::Delay
    int modelLevel = 3;      // element level of the model element, root = 1
    bool inactive = false;   // the model sits in a model set marked "inactive"
    bool otherCase = false;  // the model is published with every ASCII letter's case swapped
    int holdMs = 0;          // how long the imported file stays open without delete sharing
    int hiddenNesting = 0;   // "<a><!--</a>-->" this often after the model set, every level left open
    int fillerModels = 0;    // other models before this one in its model set, the match last
    uint32_t exitCode = 0;   // Arrival::Exit: the process's exit code
    bool handOff = false;    // the process started passes the file to a second one of its own and exits 0
};

// "instant", "delay:<ms>", "never", "exit", "exit:<code>", "inactive", "depth:<n>", "hold:<ms>", "case", "handoff",
// "hidden-nesting:<n>", "flat:<n>", or several
// of them joined by commas ("delay:500,case"); later words win. Empty text is "instant".
// nullopt for anything else, so that a mistyped setting fails instead of passing for the default.
std::optional<RendererBehaviour> ParseRendererBehaviour(std::string_view text);

// A whole number of milliseconds, 0 to INT32_MAX, written in decimal digits only.
std::optional<int> ParseMilliseconds(std::string_view text);

// The model name the renderer takes from the imported file: the file name (after the last
// '\' or '/') without a final ".fbx" in any letter case. "Dress.summer.fbx" -> "Dress.summer".
std::wstring ModelStem(std::wstring_view filePath);

// "VXSTANDIN_RENDERER_" and the stem with every character (code point) other than an ASCII
// letter or digit replaced by one '_': "Summer Dress" -> "VXSTANDIN_RENDERER_Summer_Dress".
std::wstring OverrideVariable(std::wstring_view stem);

// Swaps the case of each ASCII letter and leaves every other byte alone.
std::string SwapAsciiCase(std::string_view text);

// Text made safe for a double-quoted XML attribute: & < > " ' as entities.
std::string EscapeAttribute(std::string_view utf8);

// The renderer's scene as an XML document, holding `model` (UTF-8) as the behaviour lays it out,
// or no model at all. Default layout, the model at level 3:
//   <scene name="scene"><modelset name="default" modelset="active"><model name="..."/></modelset></scene>
std::string SceneXml(const std::optional<std::string>& model, const RendererBehaviour& behaviour);

}  // namespace standin
