// Exceptions with their raise address, Abort, printf-style formatting and
// UTF-8 length and cuts.
#include "rtl/SysUtils.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

// Return address 0 is where this constructor returns to, so it must stay an out-of-line call;
// inlined, it would yield its caller's return address instead.
Exception::Exception(std::string message)
    : message_(std::move(message)),
      raiseAddress_(__builtin_extract_return_addr(__builtin_return_address(0))) {}

Exception::~Exception() = default;

void Abort() { throw EAbort("Operation aborted"); }

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass consumes its va_list, so it runs on a copy and args stays fresh for the
    // writing pass.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // An encoding error (negative) gives an empty string, as does an empty result.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    return out;
}

std::size_t Utf8Length(const std::string& text) {
    std::size_t count = 0;
    // Continuation bytes (10xxxxxx) are skipped: "é", C3 A9, counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string Utf8Left(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts only before a lead byte, so no character is split: "éa" with count 1 stops at i
            // = 2 and keeps both bytes of "é".
            if (seen == count) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}
