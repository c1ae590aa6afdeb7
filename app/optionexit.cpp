// The end of the program by an option, in an object of its own: the
// command-line fuzz target links another in its place.
#include <cstdlib>

#include "app/cmdline.h"

extern "C" void OptionExit(int nCode) { std::exit(nCode); }
