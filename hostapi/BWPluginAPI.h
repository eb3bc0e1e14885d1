// The host application's plug-in library, BWPluginAPI.dll, as this plug-in uses it.
//
// Every function is extern "C", undecorated, standard x64 calling convention.
// Texts in both directions are NUL-terminated UTF-8. Each entry is tagged with
// the threads it may be used on:
// [main-thread]: on the host's main thread only, the thread on which the host
//   calls the plug-in; the plug-in calls such a function only inside such a call.
// [any-thread]: on any thread.
#pragma once

#include "hostapi/host_thread.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(BWPLUGINAPI_BUILD)
#define BWPLUGINAPI_FN __declspec(dllexport)
#else
#define BWPLUGINAPI_FN __declspec(dllimport)
#endif
// [main-thread], to the compiler: a caller must hold vx::TheHostThread
// (hostapi/host_thread.h), so a call from a thread of the plug-in's own does
// not build with clang.
#define BWPLUGINAPI_MAIN_THREAD VX_REQUIRES(vx::TheHostThread)

typedef struct BwApiStringData* BwApiStringHandle;  // opaque pointer
typedef void* BwApiGarment;                         // opaque, passed back as is
typedef int32_t BwApiWindow;
typedef struct {
    int32_t x, y, width, height;
} BwApiWndRect;  // passed by value

// The host's view of a callback object: its first pointer-sized field points at
// a table of two functions, laid out as the Microsoft C++ ABI the host is built
// with lays out a class with a virtual destructor and one virtual Invoke. The
// table is written out here rather than left to a compiler's virtual-function
// layout (the Itanium ABI of MinGW would give a destructor two slots), so the
// layout is the same under every compiler.
struct BwApiCallbackBase;
struct BwApiCallbackTable {
    // Slot 0: the destructor. The host never destroys a callback object.
    // [main-thread]
    void (*destroy)(BwApiCallbackBase* self);
    // Slot 1: Invoke, the host's call into the plug-in.
    // [main-thread]
    int32_t (*invoke)(BwApiCallbackBase* self, BwApiGarment garment, int32_t callbackId, const char* data);
};
struct BwApiCallbackBase {
    const BwApiCallbackTable* table;
};

static_assert(std::is_standard_layout_v<BwApiCallbackBase> && sizeof(BwApiCallbackBase) == sizeof(void*),
              "a callback object begins with its table pointer and nothing else");
static_assert(offsetof(BwApiCallbackTable, destroy) == 0 && offsetof(BwApiCallbackTable, invoke) == sizeof(void*),
              "Invoke is slot 1 of the table");
static_assert(sizeof(BwApiWndRect) == 16, "four 32-bit integers, passed by value");
static_assert(sizeof(BwApiGarment) == 8 && sizeof(BwApiStringHandle) == 8, "x86-64 only");

// The plug-in's one export, looked up by this undecorated name. The host calls
// it once after loading the module: 1 when the plug-in registered itself, 0
// when it refuses this host. Exported by the plug-in's module (plugin/entry.cpp).
// [main-thread]
using BwApiPluginInitFn = int32_t (*)(void);
extern "C" __declspec(dllexport) int32_t BwApiPluginInit(void);

extern "C" {

// String handles. Any thread may use a handle it created.
// [any-thread] a new empty handle.
BWPLUGINAPI_FN BwApiStringHandle BwApiStringCreate(void);
// [any-thread] its text, to be copied before the handle is released.
BWPLUGINAPI_FN const char* BwApiStringGet(BwApiStringHandle s);
// [any-thread] frees it.
BWPLUGINAPI_FN void BwApiStringRelease(BwApiStringHandle s);

// [main-thread] a JSON text about the host, holding "version":"<dotted version>".
BWPLUGINAPI_FN int32_t BwApiHostApplicationGet(BwApiStringHandle out) BWPLUGINAPI_MAIN_THREAD;
// What the plug-in hands the next three: hostapi/plugin_descriptor.h.
// [main-thread] during BwApiPluginInit.
BWPLUGINAPI_FN int32_t BwApiIdentifierSet(const char* identifier) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] during BwApiPluginInit.
BWPLUGINAPI_FN int32_t BwApiPluginNameSet(const char* name) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] during BwApiPluginInit.
BWPLUGINAPI_FN int32_t BwApiMenuFunctionAdd(const char* label, BwApiCallbackBase* callback,
                                            int32_t id) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] during BwApiPluginInit.
BWPLUGINAPI_FN int32_t BwApiMenuFunctionReloadAdd(void) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] the garment's name.
BWPLUGINAPI_FN int32_t BwApiGarmentNameGet(BwApiGarment garment, BwApiStringHandle out) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] blocks until the file is written. 0 = success, else an error code.
BWPLUGINAPI_FN int32_t BwApiRenderExport3DObject(BwApiGarment garment, const char* request) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] modal. Its types and answers: hostapi/message_box.h.
BWPLUGINAPI_FN int32_t BwApiWndMessageBox(const char* text, int32_t type, int32_t* answer) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] the object the host calls later for deferred requests.
BWPLUGINAPI_FN int32_t BwApiUpdateSessionFunctionSet_v2(BwApiCallbackBase* callback) BWPLUGINAPI_MAIN_THREAD;
// [any-thread] the host later calls the deferred-call object's Invoke with data on its main thread.
// Its kinds: hostapi/deferred_request.h.
BWPLUGINAPI_FN int32_t BwApiUpdateSessionFunctionRequest_v2(const char* identifier, int32_t kind, const char* data);
// HTML windows. Their event kinds: hostapi/html_window.h.
// [main-thread] opens the window and writes its id.
BWPLUGINAPI_FN int32_t BwApiWndHTMLCreateUrl(const char* url, const char* title, const char* options, BwApiWndRect rect,
                                             BwApiWindow* window) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] the callback's Invoke is called with that id on each event of that kind.
BWPLUGINAPI_FN int32_t BwApiWndHTMLEventRegister(BwApiWindow window, int32_t eventKind, BwApiCallbackBase* callback,
                                                 int32_t callbackId) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] delivered to the page.
BWPLUGINAPI_FN int32_t BwApiWndHTMLMessageSend(BwApiWindow window, const char* text) BWPLUGINAPI_MAIN_THREAD;
// [main-thread] closes it.
BWPLUGINAPI_FN int32_t BwApiWndHTMLClose(BwApiWindow window) BWPLUGINAPI_MAIN_THREAD;

}  // extern "C"
