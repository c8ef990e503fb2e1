// What a person types at a host's terminal, read as DOS reads the keyboard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos_services.h"

// A terminal's Enter sends a line feed, where DOS's console gives CR (CR LF):
// in bytes read from standard input while it is a terminal, each line feed
// that does not follow a CR becomes one, so that it ends the typed line.
// Files and pipes keep the DOS rule, a line ends at CR, and are not passed
// here. The bytes of successive reads are one stream.
void TypedLineEnds(char* bytes, uint16_t count);

// In a UTF-8 locale a person types the commands AAh and 9Ch as the
// characters they are in code page 437, U+00AC and U+00A3 (not sign, pound sign), two bytes
// each: at the command's place (after a "-" or "/"), such a character is the
// command's byte. Elsewhere in a word (a file name) the bytes stay. `out`
// gets the word so read, as much of it as a text holds; the return is the
// whole word's size so read, which tells whether it was cut.
size_t TypedCommandWord(const char* word, size_t size, Text<255>& out);
