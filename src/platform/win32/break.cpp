// The keyboard break on Windows. Ctrl-C and Ctrl-Break call the handler on a
// thread of their own; as on DOS, which notices a break only inside its own
// services, the handler only marks the break, and the next platform service
// ends the run in order with exit code 255. A read of standard input that
// waits is cancelled, or its thread stopped, so that the break ends the run
// at once.
#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/win32/win32.h"

namespace {

volatile LONG BreakPending = 0;
// While a child runs the break is the child's, as DOS hands the vector back.
volatile LONG BreakIsChilds = 0;
volatile LONG InBlockingRead = 0;
volatile bool BreaksHeld = false;
HANDLE MainThread = nullptr;
// Set while the run ends for a break, so that the services the end itself
// calls do not start the end again.
volatile bool BreakEnding = false;

BOOL WINAPI OnBreak(DWORD kind) {
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) return FALSE;
    if (BreakIsChilds) return TRUE;
    // A second break before a service noticed the first ends at once.
    if (InterlockedExchange(&BreakPending, 1) != 0 && !BreaksHeld) ExitProcess(static_cast<uint8_t>(ExitCode::Break));
    if (BreaksHeld) return TRUE;
    if (!InBlockingRead || MainThread == nullptr) return TRUE;
    CancelSynchronousIo(MainThread);
    // A read that cannot be cancelled (a pipe, on some systems) would wait on.
    // The main thread is stopped instead, at a point where it holds nothing
    // half-done, and the run ends here, as DOS ends it at a break in a read.
    Sleep(100);
    if (SuspendThread(MainThread) == static_cast<DWORD>(-1)) return TRUE;
    if (!InBlockingRead) {
        ResumeThread(MainThread);
        return TRUE;
    }
    BreakEnding = true;
    Halt(ExitCode::Break);
}

}  // namespace

void Win32InstallBreak() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &MainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(OnBreak, TRUE);
}

bool Win32BreakPending() { return BreakPending != 0; }

void Win32CheckBreak() {
    if (!BreakPending || BreakEnding) return;
    BreakEnding = true;
    // Nothing further is written; what earlier words wrote reaches standard
    // output, and what the run changed in the emulated memory stays, as both
    // would on DOS.
    Halt(ExitCode::Break);
}

// The shared emulated memory's names for the same.
void HostCheckBreak() { Win32CheckBreak(); }
bool HostBreakPending() { return Win32BreakPending(); }

// While the session is saved a second break waits, instead of ending the
// process half-way through the save.
void HostHoldBreaks(bool hold) { BreaksHeld = hold; }

void Win32BeginBlockingRead() { InterlockedExchange(&InBlockingRead, 1); }
void Win32EndBlockingRead() { InterlockedExchange(&InBlockingRead, 0); }

// Windows has no vectors to hand over: the break passes to the child and is
// taken back, in the same places as on DOS.
void SwapVectors() {
    BreakIsChilds = !BreakIsChilds;
    if (!BreakIsChilds) Win32CheckBreak();
}
