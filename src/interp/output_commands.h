// State of the output commands that lives for the whole run.
#pragma once

// Flipped by "**", which writes a double quote; "R" closes an open quote and
// switches it off.
extern bool QuoteOpen;

// Set when the pause's line ended at a CR: a LF that follows it belongs to
// that line end, and the next read of standard input passes over it.
extern bool StdInAfterCr;
