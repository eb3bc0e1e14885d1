// The host application's plug-in library, BWPluginAPI.dll, as this plug-in uses it.
//
// Every function is extern "C", undecorated, standard x64 calling convention.
// Texts in both directions are NUL-terminated UTF-8. Unless an entry says
// otherwise, it may only be called on the thread on which the host calls the
// plug-in (the host's main thread), inside such a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(BWPLUGINAPI_BUILD)
#define BWPLUGINAPI_FN __declspec(dllexport)
#else
#define BWPLUGINAPI_FN __declspec(dllimport)
#endif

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
    void (*destroy)(BwApiCallbackBase* self);
    // Slot 1. Called by the host on its main thread.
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
// it once on its main thread after loading the module: 1 when the plug-in
// registered itself, 0 when it refuses this host.
using BwApiPluginInitFn = int32_t (*)(void);
extern "C" int32_t BwApiPluginInit(void);

extern "C" {

// String handles. Any thread may use a handle it created.
BWPLUGINAPI_FN BwApiStringHandle BwApiStringCreate(void);
BWPLUGINAPI_FN const char* BwApiStringGet(BwApiStringHandle s);
BWPLUGINAPI_FN void BwApiStringRelease(BwApiStringHandle s);

// Main thread: a JSON text about the host, holding "version":"<dotted version>".
BWPLUGINAPI_FN int32_t BwApiHostApplicationGet(BwApiStringHandle out);
// Main thread, during BwApiPluginInit. What the plug-in hands them: hostapi/plugin_descriptor.h.
BWPLUGINAPI_FN int32_t BwApiIdentifierSet(const char* identifier);
BWPLUGINAPI_FN int32_t BwApiPluginNameSet(const char* name);
BWPLUGINAPI_FN int32_t BwApiMenuFunctionAdd(const char* label, BwApiCallbackBase* callback, int32_t id);
BWPLUGINAPI_FN int32_t BwApiMenuFunctionReloadAdd(void);
// Main thread.
BWPLUGINAPI_FN int32_t BwApiGarmentNameGet(BwApiGarment garment, BwApiStringHandle out);
// Main thread; blocks until the file is written. 0 = success, else an error code.
BWPLUGINAPI_FN int32_t BwApiRenderExport3DObject(BwApiGarment garment, const char* request);
// Main thread; modal. Its types and answers: hostapi/message_box.h.
BWPLUGINAPI_FN int32_t BwApiWndMessageBox(const char* text, int32_t type, int32_t* answer);
// Main thread: the object the host calls later for deferred requests.
BWPLUGINAPI_FN int32_t BwApiUpdateSessionFunctionSet_v2(BwApiCallbackBase* callback);
// Any thread: the host later calls the deferred-call object's Invoke with data on its main thread.
// Its kinds: hostapi/deferred_request.h.
BWPLUGINAPI_FN int32_t BwApiUpdateSessionFunctionRequest_v2(const char* identifier, int32_t kind, const char* data);
// Main thread: HTML windows. Their event kinds: hostapi/html_window.h.
BWPLUGINAPI_FN int32_t BwApiWndHTMLCreateUrl(const char* url, const char* title, const char* options, BwApiWndRect rect,
                                             BwApiWindow* window);
BWPLUGINAPI_FN int32_t BwApiWndHTMLEventRegister(BwApiWindow window, int32_t eventKind, BwApiCallbackBase* callback,
                                                 int32_t callbackId);
BWPLUGINAPI_FN int32_t BwApiWndHTMLMessageSend(BwApiWindow window, const char* text);
BWPLUGINAPI_FN int32_t BwApiWndHTMLClose(BwApiWindow window);

}  // extern "C"
