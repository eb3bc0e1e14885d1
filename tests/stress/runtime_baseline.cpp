// A DLL made of the same statically linked C++ runtime as the plug-in and
// nothing of the plug-in's: the yardstick for what a load costs by itself.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

extern "C" __declspec(dllexport) int32_t BwApiPluginInit(void) {
    static const std::string name = "baseline";
    std::ostringstream text;
    text << name << 1;
    return text.str().empty() ? 0 : 1;
}
