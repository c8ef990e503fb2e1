// The keyboard break on the host. DOS notices Ctrl-C only inside its own
// services, so a run never stops half-way through changing memory; the host
// does the same: the signal only marks the break, and the next platform
// service ends the run in order (output written out, the session saved).
// SIGTERM and SIGHUP (a closed terminal) are breaks too. The run then ends
// by that very signal, as POSIX programs do, so that the caller sees the
// break (a shell's 130 for SIGINT, 143 SIGTERM, 129 SIGHUP) and a shell loop
// stops; DOS, which has no signals, ends with 255.
#include <csignal>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/posix.h"

namespace {

constexpr int BreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signal of the first break, 0 while there is none.
volatile sig_atomic_t BreakSignal = 0;
// While a child runs the break is the child's, as DOS hands the vector back:
// Ctrl-C reaches the child from the terminal by itself and ends only the
// child, but SIGTERM and SIGHUP are sent to this process alone, so they are
// passed on, and the run ends with them once the child is gone.
volatile sig_atomic_t BreakIsChilds = 0;
volatile pid_t ChildPid = 0;
// Set while the run ends for a break, so that the services the end itself
// calls do not start the end again.
bool BreakEnding = false;

[[noreturn]] void DieBy(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Not reached: the default action of every break signal ends the process.
    _exit(static_cast<uint8_t>(ExitCode::Break));
}

void OnBreak(int sig) {
    if (BreakIsChilds) {
        if (sig == SIGINT) return;
        if (ChildPid > 0) kill(ChildPid, sig);
        if (BreakSignal == 0) BreakSignal = sig;
        return;
    }
    // A second break before a service noticed the first ends at once.
    if (BreakSignal != 0) DieBy(sig);
    BreakSignal = sig;
}

}  // namespace

void HostInstallBreak() {
    // Without SA_RESTART a blocking read returns at a break, so that the break
    // is seen at once. A signal ignored from the start (nohup, a background
    // job of a script) stays ignored, as the caller asked.
    struct sigaction sa = {};
    sa.sa_handler = OnBreak;
    sigemptyset(&sa.sa_mask);
    for (int s : BreakSignals) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &sa, nullptr);
    }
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

void HostChildRuns(pid_t pid) { ChildPid = pid; }

bool HostBreakPending() { return BreakSignal != 0; }

void HostCheckBreak() {
    // While a child runs, the break waits until the child is gone.
    if (BreakSignal == 0 || BreakEnding || BreakIsChilds) return;
    BreakEnding = true;
    // Nothing further is written; what earlier words wrote reaches standard
    // output, and what the run changed in the emulated memory stays, as both
    // would on DOS.
    Halt(ExitCode::Break);
}

void HostEndRun(uint8_t code) {
    if (BreakSignal != 0) DieBy(BreakSignal);
    _exit(code);
}

// The host has no vectors to hand over: the break passes to the child and is
// taken back, in the same places as on DOS.
void SwapVectors() {
    BreakIsChilds = !BreakIsChilds;
    if (!BreakIsChilds) HostCheckBreak();
}
