// kvical: gathers the arguments, the clock and the streams, and writes the schedule
// as a calendar once.
#include <ctime>
#include <string>
#include <vector>

#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "common/start_posix.h"
#include "kvical/kvical.h"

int main(int argc, char** argv) {
    kalvio::prepare_process();
    std::vector<std::string> args;
    args.push_back(kalvio::own_program_path(argc > 0 ? argv[0] : nullptr));
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const kalvio::EnvLookup env = kalvio::process_environment;
    const kalvio::LocaleOutput output(kalvio::LocaleOutput::Conversion::texts);
    return kalvio::kvical::run_kvical(args, env, std::time(nullptr), output.out(), output.err(), output.utf8());
}
