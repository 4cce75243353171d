// Conway's Game of Life on the lamps of room_content, across the closed box:
// neighbours are found by stepping over surface edges, a neighbour missing at a
// surface corner is dead. Bit 7 of a shade is the cell, bit 6 the next state,
// bits 0 to 5 are kept. Owns the Life timer; driven by LifeStep, LifeStart and
// LifeStop and by life_idle in the idle pass.
#pragma once

const int LIFE_ALIVE_BIT = 0x80;
const int LIFE_NEXT_BIT = 0x40;

// One generation of the whole room now; leaves the timer alone.
void life_step();
// Automatic generations every interval seconds (0.1..10), the first on the next pass.
void life_start(double interval);
void life_stop();
// One generation when the interval has elapsed.
void life_idle();
// The running interval; 0 when stopped.
double life_interval();
