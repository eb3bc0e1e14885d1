// TEMP-PLACEHOLDER
#include "handoff/import_job.h"
#include "plugin/callbacks.h"
namespace vx {
int32_t VStitcherImportErrorHandler::Invoke(BwApiGarment, int32_t, const char* data) { int32_t a; BwApiWndMessageBox(data ? data : "", 0, &a); return 1; }
bool StartImportWorker(std::string, std::string) { return false; }
}
