// The I/O ports on the simulated PC are the functions of pc_sim.cpp, which
// the VGA model answers and the record notes access by access; nothing of
// them is inline.
#pragma once
