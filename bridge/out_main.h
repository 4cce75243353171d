// The outbound direction of velora-stream's bridge mode ("bridge --out"):
// options, sockets and the loop that turns the stream frames it receives into
// E1.31 and Art-Net packets. Called by bridge_main when "--out" is among the
// mode's arguments (argv[0] is the mode name).
#pragma once

// True when the arguments ask for the outbound direction.
bool bridge_out_requested(int argc, char** argv);
int bridge_out_main(int argc, char** argv);
