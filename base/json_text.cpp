/*
 * Builds JSON string text by appending to the caller's buffer. The string writer cuts its input at
 * each byte that starts no valid UTF-8 sequence and hands the runs between to the escaper, which
 * works byte by byte.
 */
#include "base/json_text.h"

#include "base/utf8_scan.h"

#include <cstdio>

namespace vx {

void AppendJsonEscaped(std::string& out, std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t from = 0;  // start of the valid run not yet written
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceLength(text, i);
        if (n != 0) {
            i += n;
            continue;
        }
        AppendJsonEscaped(out, text.substr(from, i - from));
        out += "\\ufffd";
        from = ++i;
    }
    AppendJsonEscaped(out, text.substr(from));
    out += '"';
}

}  // namespace vx
