// The emulated DOS memory: not built yet. Until it is, there is no memory
// arena, so no ancestor and no own environment are found.
#include "platform/dos_services.h"
#include "platform/host/host.h"

uint8_t MemReadByte(uint16_t, uint16_t) { return 0; }
void MemWriteByte(uint16_t, uint16_t, uint8_t) {}
uint16_t OwnPsp() { return 0; }
DosVersion GetDosVersion() { return DosVersion{5, 0}; }
void OwnEnvVar(TextView, Text<255>& value) { value.Clear(); }
void HostBeforeExit() {}
