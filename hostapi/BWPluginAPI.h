// The host application's plug-in library, BWPluginAPI.dll, as this plug-in uses it.
//
// Every function is extern "C", undecorated, standard x64 calling convention.
// Texts in both directions are NUL-terminated UTF-8. Unless an entry says
// otherwise, it may only be called on the thread on which the host calls the
// plug-in (the host's main thread), inside such a call.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Base of every object the host calls back. The table must match the Microsoft
// C++ ABI the host is built with: slot 0 the destructor, slot 1 Invoke. MSVC
// gives a virtual destructor one slot; the Itanium ABI used by MinGW gives it
// two, which would move Invoke to slot 2. So under other compilers slot 0 is a
// plain virtual placeholder and the destructor is not virtual. The host never
// destroys these objects, so nothing deletes through this base.
class BwApiCallbackBase {
public:
#if defined(_MSC_VER)
    virtual ~BwApiCallbackBase() = default;
#else
    virtual void DestructorSlot() {}
#endif
    // Slot 1. Called by the host on its main thread.
    virtual int32_t Invoke(BwApiGarment garment, int32_t callbackId, const char* data) = 0;

#if !defined(_MSC_VER)
protected:
    ~BwApiCallbackBase() = default;
#endif
};

// The host's view of a callback object: one pointer to a table of functions.
struct BwApiCallbackTable {
    void* slot0;
    int32_t (*invoke)(BwApiCallbackBase* self, BwApiGarment garment, int32_t callbackId,
                      const char* data);
};

static_assert(sizeof(BwApiCallbackBase) == sizeof(void*), "a callback object is one table pointer");
static_assert(sizeof(BwApiWndRect) == 16, "four 32-bit integers, passed by value");
static_assert(sizeof(BwApiGarment) == 8 && sizeof(BwApiStringHandle) == 8, "x86-64 only");

extern "C" {

// String handles. Any thread may use a handle it created.
BWPLUGINAPI_FN BwApiStringHandle BwApiStringCreate(void);
BWPLUGINAPI_FN const char* BwApiStringGet(BwApiStringHandle s);
BWPLUGINAPI_FN void BwApiStringRelease(BwApiStringHandle s);

// Main thread: a JSON text about the host, holding "version":"<dotted version>".
BWPLUGINAPI_FN int32_t BwApiHostApplicationGet(BwApiStringHandle out);
// Main thread, during BwApiPluginInit.
BWPLUGINAPI_FN int32_t BwApiIdentifierSet(const char* identifier);
BWPLUGINAPI_FN int32_t BwApiPluginNameSet(const char* name);
BWPLUGINAPI_FN int32_t BwApiMenuFunctionAdd(const char* label, BwApiCallbackBase* callback, int32_t id);
BWPLUGINAPI_FN int32_t BwApiMenuFunctionReloadAdd(void);
// Main thread.
BWPLUGINAPI_FN int32_t BwApiGarmentNameGet(BwApiGarment garment, BwApiStringHandle out);
// Main thread; blocks until the file is written. 0 = success, else an error code.
BWPLUGINAPI_FN int32_t BwApiRenderExport3DObject(BwApiGarment garment, const char* request);
// Main thread; modal. Type 0 a notice, type 1 a question that writes 2 when cancelled.
BWPLUGINAPI_FN int32_t BwApiWndMessageBox(const char* text, int32_t type, int32_t* answer);
// Main thread: the object the host calls later for deferred requests.
BWPLUGINAPI_FN int32_t BwApiUpdateSessionFunctionSet_v2(BwApiCallbackBase* callback);
// Any thread: the host later calls the deferred-call object's Invoke with data on its main thread.
BWPLUGINAPI_FN int32_t BwApiUpdateSessionFunctionRequest_v2(const char* identifier, int32_t kind,
                                                           const char* data);
// Main thread: HTML windows. Event kind 2 carries the page's message; kind 4 asks for the page's data.
BWPLUGINAPI_FN int32_t BwApiWndHTMLCreateUrl(const char* url, const char* title, const char* options,
                                             BwApiWndRect rect, BwApiWindow* window);
BWPLUGINAPI_FN int32_t BwApiWndHTMLEventRegister(BwApiWindow window, int32_t eventKind,
                                                 BwApiCallbackBase* callback, int32_t callbackId);
BWPLUGINAPI_FN int32_t BwApiWndHTMLMessageSend(BwApiWindow window, const char* text);
BWPLUGINAPI_FN int32_t BwApiWndHTMLClose(BwApiWindow window);

}  // extern "C"
