// Identities of the exported events: the same label and line give the same UID in
// every export, so that a calendar that imports the file again updates its events.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace kalvio::kvical {

class EventUids {
public:
    // The UID of the event of `line` in the group opened by `label` (the label line
    // after its "@", empty before the first one). The second and later lines that
    // repeat both get their occurrence number into the hash as well.
    std::string next(std::string_view label, std::string_view line);

private:
    using Hash = unsigned __int128;
    struct HashOfHash {
        std::size_t operator()(Hash h) const { return static_cast<std::size_t>(h ^ (h >> 64)); }
    };
    std::unordered_map<Hash, unsigned long, HashOfHash> seen_;
};

}  // namespace kalvio::kvical
