#include "viewer/console_posix.h"
