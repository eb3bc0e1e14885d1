// The live-link library's objects as the plug-in calls them, for the plug-in and
// the stand-in library alike. Every object begins with a pointer to its table of
// functions; each function takes the object itself first. "Position n" is entry n
// of the table, counted from 0. The structs below mirror the tables up to the
// last position the plug-in calls, and the static asserts pin each position, so
// a slip in a struct cannot move a call to another entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx {

// A position the plug-in never calls.
using LiveLinkUnusedFn = void (*)(void* self);

// The export kLiveLinkInitializeExport ("vantrix_live_initialize", lookup/renderer_file_names.h):
// the live object, or null.
using LiveLinkInitializeFn = void* (*)();

inline constexpr size_t kGetQueryApiPosition = 2;  // of the live object's table
inline constexpr size_t kConnectPosition = 1;      // of the query object's table
inline constexpr size_t kSceneXmlPosition = 6;     // of the query object's table

struct LiveLinkLiveTable {
    LiveLinkUnusedFn position0, position1;
    void* (*get_query_api)(void* self);  // the query object, or null
};

struct LiveLinkQueryTable {
    LiveLinkUnusedFn position0;
    uint8_t (*connect)(void* self, int64_t pid);  // non-zero when connected
    LiveLinkUnusedFn position2, position3, position4, position5;
    const char* (*scene_xml)(void* self);  // NUL-terminated XML owned by the library, or null
};

struct LiveLinkLiveObject {
    const LiveLinkLiveTable* table;
};
struct LiveLinkQueryObject {
    const LiveLinkQueryTable* table;
};

static_assert(sizeof(void*) == 8, "x86-64 only");
static_assert(offsetof(LiveLinkLiveTable, get_query_api) == kGetQueryApiPosition * sizeof(void*));
static_assert(sizeof(LiveLinkLiveTable) == (kGetQueryApiPosition + 1) * sizeof(void*));
static_assert(offsetof(LiveLinkQueryTable, connect) == kConnectPosition * sizeof(void*));
static_assert(offsetof(LiveLinkQueryTable, scene_xml) == kSceneXmlPosition * sizeof(void*));
static_assert(sizeof(LiveLinkQueryTable) == (kSceneXmlPosition + 1) * sizeof(void*));
static_assert(offsetof(LiveLinkLiveObject, table) == 0 && sizeof(LiveLinkLiveObject) == sizeof(void*));
static_assert(offsetof(LiveLinkQueryObject, table) == 0 && sizeof(LiveLinkQueryObject) == sizeof(void*));

}  // namespace vx
