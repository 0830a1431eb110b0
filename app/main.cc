// Entry point of libapp.so, called by the shell's UI runtime once the window
// exists. For now it reports that the interface is not built yet.
#include <cstdio>

extern "C" int vexel_app_version() { return 1; }
