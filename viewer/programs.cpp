#include "viewer/programs.h"

#include "viewer/viewer_run.h"

namespace kalvio {

int show_program_entry(ViewerRun&, int) { return 0; }

}  // namespace kalvio
