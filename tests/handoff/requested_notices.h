// What a job handed to the host's thread: each deferred request's message,
// taken from the module's queue by the key the request carries, as the
// plug-in's deferred-call object takes it.
#pragma once

#include "hostapi/deferred_queue.h"
#include "standins/host/host_simulator.h"

#include <optional>
#include <string>
#include <vector>

namespace vxtest {

// The notices' texts, in the order they were asked for; a request of no
// message, or of a page answer, reads as such.
inline std::vector<std::string> RequestedNotices(const standin::HostSimulator& host) {
    std::vector<std::string> notices;
    for (const standin::HostCall& request : host.Calls("BwApiUpdateSessionFunctionRequest_v2")) {
        const std::optional<vx::DeferredMessage> message = vx::TheDeferredQueue().Take(request.args.at(2));
        if (!message)
            notices.push_back("no message: " + request.args.at(2));
        else if (message->kind != vx::DeferredKind::Notice)
            notices.push_back("not a notice: " + message->text);
        else
            notices.push_back(message->text);
    }
    return notices;
}

}  // namespace vxtest
