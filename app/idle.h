// The idle pass: every periodic step of the program, in its fixed order. The
// GLUT idle callback (app_idle) and the headless renderer's frame loop both
// run exactly this pass, so the two modes cannot drift apart.
#pragma once

// One pass; afterwards the caller draws a frame and ends the process when
// app_exit_requested is set.
void app_idle_pass();
