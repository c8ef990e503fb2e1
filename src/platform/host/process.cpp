// Running a program on the host: not built yet.
#include "platform/dos_services.h"

void RunProgram(TextView, TextView) {}
void SwapVectors() {}
