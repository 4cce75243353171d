// Stand-alone entry of the bridge mode until the stream companion program
// dispatches to it: velora-bridge OPTIONS is velora-stream bridge OPTIONS.
#include "bridge/bridge_main.h"

int main(int argc, char** argv) { return bridge_main(argc, argv); }
