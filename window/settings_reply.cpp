#include "window/settings_reply.h"

#include <charconv>

namespace vx {

std::optional<SettingsReply> ReadSettingsReply(std::string_view reply) {
    // The include-avatar text holds no colon; a folder may (a drive letter), so split at the first.
    const size_t colon = reply.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view avatar = reply.substr(0, colon);
    if (avatar != "true" && avatar != "false") return std::nullopt;
    return SettingsReply{std::string(avatar), std::string(reply.substr(colon + 1))};
}

std::optional<std::string> BrowseRequestFolder(std::string_view reply) {
    if (reply.substr(0, kBrowsePrefix.size()) != kBrowsePrefix) return std::nullopt;
    return std::string(reply.substr(kBrowsePrefix.size()));
}

std::string BrowseAnswer(std::string_view folder) {
    std::string text(kBrowsePrefix);
    text += folder;
    return text;
}

bool IsPageAnswer(std::string_view text) {
    for (const std::string_view prefix : {kBrowsePrefix, kStatusPrefix, kOpenLogFolderPrefix})
        if (text.substr(0, prefix.size()) == prefix) return true;
    return false;
}

namespace {

constexpr std::string_view kDeferredAnswerPrefix = "page:";

}  // namespace

std::string DeferredPageAnswer(uint32_t session, std::string_view answer) {
    std::string text(kDeferredAnswerPrefix);
    text += std::to_string(session);
    text += '|';
    text += answer;
    return text;
}

std::optional<SessionAnswer> ReadDeferredPageAnswer(std::string_view text) {
    if (text.substr(0, kDeferredAnswerPrefix.size()) != kDeferredAnswerPrefix) return std::nullopt;
    const std::string_view rest = text.substr(kDeferredAnswerPrefix.size());
    const size_t bar = rest.find('|');
    // Digits only, as DeferredPageAnswer writes them: no sign, no blank.
    if (bar == 0 || bar == std::string_view::npos || rest.find_first_not_of("0123456789") != bar) return std::nullopt;
    SessionAnswer read;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + bar, read.session);
    if (error != std::errc() || end != rest.data() + bar) return std::nullopt;
    read.answer = rest.substr(bar + 1);
    if (!IsPageAnswer(read.answer)) return std::nullopt;
    return read;
}

}  // namespace vx
