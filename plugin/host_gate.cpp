#include "plugin/host_gate.h"

#include "base/target_generation.h"
#include "hostapi/host_string.h"
#include "plugin/host_version.h"

namespace vx {

bool IsHostVersionSupported() {
    std::string about;
    {
        HostString text;
        BwApiHostApplicationGet(text.Handle());
        about = text.Text();
    }
    return GenerationAccepts(TargetGeneration, HostVersionFromAbout(about));
}

}  // namespace vx
