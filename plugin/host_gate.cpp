/*
 * Judges the running host by the version number in its about text.
 */
#include "plugin/host_gate.h"

#include "hostapi/host_string.h"
#include "plugin/host_version.h"

namespace vx {

bool IsHostVersionSupported(HostGeneration generation) {
    std::string about;
    {
        HostString text;
        BwApiHostApplicationGet(text.Handle());
        about = text.Text();
    }
    // Text naming no version reads as 8.0, which only V8_0 accepts.
    return GenerationAccepts(generation, HostVersionFromAbout(about));
}

}  // namespace vx
