// The host generations a build of the plug-in is made for. Each accepts its own
// range of host versions and asks for the export in a request of its own. The
// build's choice is read once, where the module is made (plugin/entry.cpp),
// and handed down as data.
#pragma once

namespace vx {

enum class HostGeneration {
    V8_0,     // VStitcher up to 8.0
    V2019_1,  // VStitcher 2019.1 (version 9.1) and later
};

}  // namespace vx
