// Message lines on the console device: " TEMPORAX: " and the text. Console
// lines are never captured when standard output is redirected.
#pragma once

#include "base/text.h"
#include "platform/dos_services.h"

// Writes " TEMPORAX: " + text + line end to the console as one write.
void ConMessage(TextView text);
// Writes text + line end to the console (for lines with another beginning).
void ConLine(TextView text);
// " TEMPORAX: " + lead + '"' + name + '"' + tail + line end, in pieces: a
// name of any length is shown whole. An empty name is left out, quotes and
// all.
void ConQuoted(TextView lead, TextView name, TextView tail);
