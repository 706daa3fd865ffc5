// kvmerge: merges an addition file into a schedule data file label by label.
#include <cstdio>
#include <string>
#include <vector>

#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "common/start_posix.h"
#include "merge/driver.h"
#include "merge/files_posix.h"

int main(int argc, char** argv) {
    kalvio::prepare_process();
    kalvio::install_interrupt_handlers();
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
    kalvio::reraise_interrupt();
    return status;
}
