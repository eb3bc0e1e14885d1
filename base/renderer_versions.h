// The renderer versions the plug-in is built for and works with, in one place.
// Renderer major versions; a range includes both of its ends.
#pragma once

namespace vx {

struct RendererVersionRange {
    int lowest;
    int highest;
};

// The generation this build is made for: it names the plug-in's settings key
// and the renderer's own settings file.
inline constexpr int kRendererVersion = 9;

// Whose resource folder takes the trace log.
inline constexpr RendererVersionRange kLogFolderVersions{5, 20};
// Whose settings file gives the default textures folder.
inline constexpr RendererVersionRange kDefaultTexturesVersions{6, 20};
// Whose program is started on the exported file.
inline constexpr RendererVersionRange kExecutableVersions{8, 20};
// Whose live-link library is asked whether the model has arrived.
inline constexpr RendererVersionRange kLiveLinkVersions{8, 9};
// The version whose scene layout the model search assumes (how deep it looks).
inline constexpr int kModelSearchVersion = 8;

}  // namespace vx
