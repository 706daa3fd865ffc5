// kvcheck: names every line of a schedule that the viewer will never show, and why.
#include <cstdio>
#include <string>
#include <vector>

#include "common/environment.h"
#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "common/start_posix.h"
#include "kvcheck/driver.h"

int main(int argc, char** argv) {
    kalvio::prepare_process();
    const kalvio::LocaleOutput output(kalvio::LocaleOutput::Conversion::texts);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const kalvio::check::CheckStreams streams{output.out(), output.err(), stdin, output.utf8()};
    const int status = kalvio::check::run_check(args, kalvio::own_program_path(argc > 0 ? argv[0] : nullptr),
                                                kalvio::process_environment, streams);
    return status;
}
