// kalvio: gathers the arguments, the environment, the clock and the streams, and
// runs the viewer once.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "common/start_posix.h"
#include "viewer/console_posix.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    kalvio::prepare_process();
    // To a file or a pipe the listing goes in few large writes: a write to a file
    // costs the file system about as much as the lines of a whole day do to make.
    const bool to_terminal = kalvio::stdout_is_terminal();
    static char out_buffer[1 << 16];
    if (!to_terminal) std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    std::vector<std::string> args;
    args.push_back(kalvio::own_program_path(argc > 0 ? argv[0] : nullptr));
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    const kalvio::EnvLookup env = kalvio::process_environment;

    const kalvio::LocaleOutput output(kalvio::LocaleOutput::Conversion::streams);
    const bool utf8 = output.utf8();
    std::FILE* out = output.out();
    // The terminal's conventions, whatever -e says.
    kalvio::OutputConventions conventions;
    conventions.pauses = to_terminal;
    conventions.colors = kalvio::colors_wanted(std::getenv("NO_COLOR"), std::getenv("CLICOLOR_FORCE"),
                                               std::getenv("TERM"), conventions.pauses);
    const kalvio::WindowSize size = kalvio::terminal_size();
    conventions.page_lines = kalvio::page_lines_for_rows(size.rows);
    conventions.columns = size.columns;
    conventions.err = output.err();
    int status;
    {
        kalvio::PosixConsole console(utf8);
        status = kalvio::run_viewer(args, env, std::time(nullptr), out, console, utf8, {}, conventions);
    }
    return status;
}
