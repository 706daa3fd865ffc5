// What either program does before anything else, so that the surroundings it was
// started in cannot turn its own files against it.
#pragma once

namespace kalvio {

// Opens /dev/null onto any of descriptors 0, 1 and 2 that is closed, so that no file
// the program opens is ever taken for a standard stream; and ignores SIGXFSZ, so a
// write past the file-size limit fails with EFBIG and takes that write's failure
// path rather than ending the program on the spot.
void prepare_process();

}  // namespace kalvio
