// The keyboard break on the host. DOS notices Ctrl-C only inside its own
// services, so a run never stops half-way through changing memory; the host
// does the same: the signal only marks the break, and the next platform
// service ends the run in order, with exit code 255. SIGTERM and SIGHUP (a
// closed terminal) are breaks too, so that the session's writes are saved.
#include <csignal>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/posix.h"

namespace {

constexpr int BreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t BreakPending = 0;
// While a child runs the break is the child's, as DOS hands the vector back.
volatile sig_atomic_t BreakIsChilds = 0;
// Set while the run ends for a break, so that the services the end itself
// calls do not start the end again.
bool BreakEnding = false;

void OnBreak(int) {
    if (BreakIsChilds) return;
    // A second break before a service noticed the first ends at once.
    if (BreakPending) _exit(static_cast<uint8_t>(ExitCode::Break));
    BreakPending = 1;
}

}  // namespace

void HostInstallBreak() {
    // Without SA_RESTART a blocking read returns at a break, so that the break
    // is seen at once.
    struct sigaction sa = {};
    sa.sa_handler = OnBreak;
    sigemptyset(&sa.sa_mask);
    for (int s : BreakSignals) sigaction(s, &sa, nullptr);
    // A write beyond the file size limit (ulimit -f) fails with EFBIG, which
    // is write error 101, instead of killing the run.
    signal(SIGXFSZ, SIG_IGN);
}

void HostHoldBreaks(bool hold) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : BreakSignals) sigaddset(&set, s);
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool HostBreakPending() { return BreakPending != 0; }

void HostCheckBreak() {
    if (!BreakPending || BreakEnding) return;
    BreakEnding = true;
    // Nothing further is written; what earlier words wrote reaches standard
    // output, and what the run changed in the emulated memory stays, as both
    // would on DOS.
    Halt(ExitCode::Break);
}

// The host has no vectors to hand over: the break passes to the child and is
// taken back, in the same places as on DOS.
void SwapVectors() {
    BreakIsChilds = !BreakIsChilds;
    if (!BreakIsChilds) HostCheckBreak();
}
