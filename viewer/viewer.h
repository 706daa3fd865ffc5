// One run of the viewer, from the arguments to the exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "viewer/day_loop.h"
#include "viewer/options.h"

namespace kalvio {

struct Console;

// What main settles from where the output goes, before any argument is read.
struct OutputConventions {
    bool colors = true;            // colors_wanted: -c can still turn them off
    bool pauses = true;            // standard output is a terminal: the pager may pause
    std::int16_t page_lines = 22;  // the default page (page_lines_for_rows); -m<n> replaces it
    int columns = 0;               // the terminal's width; 0: unknown
    std::FILE* err = nullptr;      // failure messages; nullptr: the listing's stream
};

// args[0] is the program's own path as main resolved it; utf8_locale tells that the
// environment and the -n list are written in UTF-8; `shared_reads` bounds the memory
// listed days share reads of the data file with (SharedReadSizes::none(): every listed
// day reads the whole file). Returns the exit status.
int run_viewer(const std::vector<std::string>& args, const EnvLookup& env, std::time_t clock,
               std::FILE* out, Console& console, bool utf8_locale = false,
               const SharedReadSizes& shared_reads = {}, const OutputConventions& conventions = {});

}  // namespace kalvio
