/*
 * Builds a report's text from the message table, and stops the compile when the table no longer
 * matches Finding, since message() picks an entry by position alone.
 */
#include "kvcheck/messages.h"

#include <cstddef>

namespace kalvio::check {

namespace {

constexpr bool in_finding_order() {
    for (std::size_t i = 0; i < std::size(messages); ++i) {
        if (static_cast<std::size_t>(messages[i].finding) != i) return false;
    }
    return true;
}
static_assert(in_finding_order());
// The order check alone would pass a table that stops short, so the length is tied to the last
// enumerator.
static_assert(std::size(messages) == static_cast<std::size_t>(Finding::prefixed_label) + 1);

}  // namespace

std::string message_text(Finding finding, std::initializer_list<std::string_view> values) {
    const std::string_view text = message(finding).text;
    std::string out;
    out.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '3') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
            // A placeholder without a value vanishes: given one value, "%2" leaves nothing.
            if (n < values.size()) out += values.begin()[n];
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string_view severity_word(Severity severity) {
    return severity == Severity::error ? "エラー" : "警告";
}

}  // namespace kalvio::check
