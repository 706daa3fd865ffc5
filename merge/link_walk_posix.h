// Following the links of a path one by one, as the kernel's protection of links in
// sticky folders would, so that the file kvmerge replaces is the one a link names.
#pragma once

#include <string>

namespace kalvio {

// Walks `path` one step at a time, each symbolic link followed by its text from
// the folder that holds it, never by the kernel, so every link on the way is
// looked at. Gives the final folder (a descriptor of its own) and the last step's
// name there, which need not exist yet. -1 on failure (errno set); `refused` when
// a link broke the rule of sticky folders.
int walk_to(const std::string& path, std::string& name, bool& refused);

}  // namespace kalvio
