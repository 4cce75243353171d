// The bridge mode of the stream companion program: options, sockets and the
// receive loop that turns E1.31 and Art-Net universes into whole-room stream
// frames. Called by the program's main with the mode's own arguments
// (argv[0] is the mode name).
#pragma once

int bridge_main(int argc, char** argv);
