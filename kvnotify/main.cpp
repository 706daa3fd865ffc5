// kvnotify: gathers the arguments, the environment and the streams, and announces
// the schedule's programmes until it is stopped.
#include <string>
#include <vector>

#include "common/output_posix.h"
#include "common/program_path_posix.h"
#include "common/start_posix.h"
#include "kvnotify/kvnotify.h"

int main(int argc, char** argv) {
    kalvio::prepare_process();
    std::vector<std::string> args;
    args.push_back(kalvio::own_program_path(argc > 0 ? argv[0] : nullptr));
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const kalvio::LocaleOutput output(kalvio::LocaleOutput::Conversion::texts);
    return kalvio::notify::run_kvnotify(args, kalvio::process_environment, output.out(), output.err(),
                                        output.utf8());
}
