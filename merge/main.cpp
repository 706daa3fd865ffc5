// kvmerge: merges an addition file into a schedule data file label by label.
#include <cstdio>
#include <string>
#include <vector>

#include "common/ending_signals_posix.h"
#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "common/start_posix.h"
#include "merge/driver.h"

int main(int argc, char** argv) {
    kalvio::prepare_process();
    kalvio::record_ending_signals();
    const bool utf8 = kalvio::locale_wants_utf8();
    std::FILE* out = utf8 ? kalvio::open_utf8_stream(stdout) : stdout;
    if (!out) out = stdout;
    std::FILE* err = utf8 ? kalvio::open_utf8_stream(stderr) : stderr;
    if (!err) err = stderr;
    if (err != stderr) std::setvbuf(err, nullptr, _IONBF, 0);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = kalvio::run_merge(args, kalvio::own_program_path(argc > 0 ? argv[0] : nullptr),
                                         kalvio::process_environment, out, err);
    if (out != stdout) std::fclose(out);
    std::fflush(stdout);
    if (err != stderr) std::fclose(err);
    // A signal that stopped the run ends the program now that nothing is left behind.
    kalvio::end_by_recorded_signal();
    return status;
}
