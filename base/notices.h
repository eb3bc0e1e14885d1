// Every text the user sees in a host notice or question, in one table. They
// read exactly as they always have, misspellings included: users and support
// search for them as they are.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

// A textures folder that cannot be used, from the settings window or the render command.
inline constexpr const char* kNoTexturesFolderNotice = "Textures directory must be an exisiting directory";

// The settings window's Save, when the registry would not take the settings.
inline constexpr const char* kSettingsNotSavedNotice = "The settings could not be saved";

// The question before exporting into the default folder instead of a missing one.
std::string UseDefaultFolderQuestion(const std::string& folder, const std::string& defaultFolder);

// The notice for a garment whose earlier job still owns its file.
std::string StillSendingNotice(const std::string& garment);

// For an export error code or an import status without a text of its own.
inline constexpr const char* kUnknownReason = "UNKNOWN";

// "Export failed with error: " and the text of the host's export error code.
std::string ExportErrorText(int32_t code);

// Why an import failed, after "Import failed with error: ".
inline constexpr const char* kInstallationNotFoundReason = "VANTRIX INSTALLATION NOT FOUND";
inline constexpr const char* kCreateProcessFailedReason = "CREATE VANTRIX PROCESS FAILED";
inline constexpr const char* kImportFailedReason = "VANTRIX IMPORT FAILED";
// The renderer's process ended before any poll confirmed the model.
inline constexpr const char* kRendererClosedReason = "VANTRIX CLOSED BEFORE THE MODEL ARRIVED";
// A call into the live-link library did not return by its poll's deadline.
inline constexpr const char* kLiveLinkNotRespondingReason = "VANTRIX LIVE LINK NOT RESPONDING";
// The live-link library's process ended during a poll (the library crashed), or could not be started.
inline constexpr const char* kLiveLinkFailedReason = "VANTRIX LIVE LINK FAILED";
inline constexpr const char* kWorkerNotStartedReason = "COULD NOT START THE IMPORT";

std::string ImportFailedNotice(const char* reason);

// Why the settings page's Status view could not open the trace log's folder.
inline constexpr const char* kLogFolderUnknownReason = "No Vantrix 5 to 20 is installed, so the log has no folder.";
inline constexpr const char* kLogFolderMissingReason = "The log's folder does not exist.";
inline constexpr const char* kLogFolderNotAFolderReason = "The log's folder is not a folder.";
inline constexpr const char* kLogFolderNotOpenedReason = "Explorer could not open the log's folder.";

}  // namespace vx
