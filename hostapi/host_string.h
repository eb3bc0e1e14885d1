// Owner of one host string handle: created on construction, released on every way out.
#pragma once

#include "hostapi/BWPluginAPI.h"

#include <string>

namespace vx {

class HostString {
public:
    HostString() : handle_(BwApiStringCreate()) {}
    ~HostString() {
        if (handle_) BwApiStringRelease(handle_);
    }
    HostString(const HostString&) = delete;
    HostString& operator=(const HostString&) = delete;

    BwApiStringHandle Handle() const { return handle_; }
    // A copy, so the text outlives the handle.
    std::string Text() const {
        const char* s = handle_ ? BwApiStringGet(handle_) : nullptr;
        return s ? std::string(s) : std::string();
    }

private:
    BwApiStringHandle handle_;
};

}  // namespace vx
