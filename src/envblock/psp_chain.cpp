#include "envblock/psp_chain.h"

#include "envblock/memory.h"
#include "platform/dos_services.h"
#include "platform/dos_structures.h"

uint16_t ParentOf(uint16_t psp) { return PeekWord(psp, PspParent); }

uint16_t EnvSegOf(uint16_t psp) { return PeekWord(psp, PspEnvironment); }

uint16_t NthParent(uint16_t n) {
    uint16_t s = OwnPsp();
    for (; n > 0 && s != 0; --n) {
        uint16_t parent = ParentOf(s);
        // Every further step would give the same segment: up to 32767 of them.
        if (parent == s) break;
        s = parent;
    }
    return s;
}
