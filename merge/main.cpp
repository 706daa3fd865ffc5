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
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    int status;
    {
        const kalvio::LocaleOutput output(kalvio::LocaleOutput::Conversion::streams);
        status = kalvio::run_merge(args, kalvio::own_program_path(argc > 0 ? argv[0] : nullptr),
                                   kalvio::process_environment, output.out(), output.err());
    }
    // A signal that stopped the run ends the program now that nothing is left behind.
    kalvio::end_by_recorded_signal();
    return status;
}
