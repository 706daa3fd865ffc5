/*
 * Hashes the label, a separator and the line into 128 bits, counts repeats of that hash within one
 * EventUids, and writes the result as 32 hex digits before a fixed domain.
 */
#include "kvical/event_uid.h"

namespace kalvio::kvical {

namespace {

// 128-bit FNV-1a: a fixed, published function, so UIDs never change with the build.
using Hash = unsigned __int128;
constexpr Hash fnv_offset = (Hash{0x6C62272E07BB0142u} << 64) | Hash{0x62B821756295C58Du};
constexpr Hash fnv_prime = (Hash{1} << 88) | Hash{0x13Bu};

Hash feed(Hash h, std::string_view bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= fnv_prime;
    }
    return h;
}

// The explicit length keeps the NUL; with an empty separator, label "ab" and line "c" would hash
// like "a" and "bc".
constexpr std::string_view separator("\0", 1);
constexpr std::string_view uid_domain = "@kalvio";

}  // namespace

std::string EventUids::next(std::string_view label, std::string_view line) {
    Hash h = feed(feed(feed(fnv_offset, label), separator), line);
    // A new key starts at 0, so the first occurrence keeps the plain hash.
    const unsigned long occurrence = ++seen_[h];
    if (occurrence > 1) h = feed(feed(h, separator), std::to_string(occurrence));

    std::string uid(32, '0');
    for (int i = 31; i >= 0; --i, h >>= 4) uid[static_cast<std::size_t>(i)] = "0123456789abcdef"[h & 0xF];
    uid += uid_domain;
    return uid;
}

}  // namespace kalvio::kvical
