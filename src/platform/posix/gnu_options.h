// The two options a Linux user tries first. They are taken only as the one
// and only argument, so every other word stays a command word as on DOS.
#pragma once

// Writes the usage summary (--help) or the version line (--version) and ends
// the run with exit code 0, or 101 when standard output cannot be written.
// Returns when the arguments are anything else.
void HostGnuOption(int argc, char** argv);
