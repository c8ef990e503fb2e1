// The keyboard break on the host. DOS notices Ctrl-C only inside its own
// services, so a run never stops half-way through changing memory; the host
// does the same: the signal only marks the break, and the next platform
// service ends the run in order, with exit code 255.
#include <csignal>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/host/host.h"

namespace {

volatile sig_atomic_t BreakPending = 0;
// While a child runs the break is the child's, as DOS hands the vector back.
volatile sig_atomic_t BreakIsChilds = 0;
// Set while the run ends for a break, so that the services the end itself
// calls do not start the end again.
bool BreakEnding = false;

void OnBreak(int) {
    if (BreakIsChilds) return;
    // A second break before a service noticed the first ends at once.
    if (BreakPending) _exit(255);
    BreakPending = 1;
}

}  // namespace

void HostInstallBreak() {
    // Without SA_RESTART a blocking read returns at a break, so that the break
    // is seen at once.
    struct sigaction sa = {};
    sa.sa_handler = OnBreak;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

bool HostBreakPending() { return BreakPending != 0; }

void HostCheckBreak() {
    if (!BreakPending || BreakEnding) return;
    BreakEnding = true;
    // Nothing further is written; what earlier words wrote reaches standard
    // output, and what the run changed in the emulated memory stays, as both
    // would on DOS.
    Halt(255);
}

// The host has no vectors to hand over: the break passes to the child and is
// taken back, in the same places as on DOS.
void SwapVectors() {
    BreakIsChilds = !BreakIsChilds;
    if (!BreakIsChilds) HostCheckBreak();
}
