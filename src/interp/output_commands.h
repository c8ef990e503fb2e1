// State of the output commands that lives for the whole run.
#pragma once

// Flipped by "**", which writes a double quote; "R" closes an open quote and
// switches it off.
extern bool QuoteOpen;

