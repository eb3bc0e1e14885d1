#include "plugin/host_gate.h"

#include "plugin/host_string.h"
#include "plugin/host_version.h"
#include "plugin/target_generation.h"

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
