#include "viewer/reader.h"

#include "viewer/viewer_run.h"

namespace kalvio {

const char* next_field(ViewerRun& run, const char* text, char delimiter, std::size_t limit) {
    const char* p = text;
    while (*p != delimiter) {
        if (*p == '\0') return nullptr;
        ++p;
        if (static_cast<std::size_t>(p - text) > limit) return nullptr;
    }
    run.token_buf.assign(text, static_cast<std::size_t>(p - text));
    return p + 1;
}

}  // namespace kalvio
