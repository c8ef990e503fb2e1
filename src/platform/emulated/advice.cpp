// What the emulated DOS memory tells the user: a session file it cannot use
// or save, the variables that no session keeps, and the process variables
// that do not fit a DOS block. Each is one console line.
#include "platform/dos_services.h"
#include "platform/emulated/machine.h"

namespace {

// On a page of its own: a run that says nothing touches none of it.
alignas(4096) LongText Said;

void SayStart() {
    Said.Clear();
    Said.Add(MessagePrefix);
}
void SayEnd() {
    Said.Add(LineEnd());
    HostConWrite(Said.Data, Said.Size);
}
void SayNamed(const char* named, const char* before, const char* after) {
    SayStart();
    Said.Add(before);
    Said.Add(named);
    Said.Add(after);
}

[[noreturn]] void Refuse() {
    SayEnd();
    Halt(ExitCode::SessionFile);
}

}  // namespace

void SayVariablesDropped(const DroppedVariables& dropped) {
    // Named, so that a read of it that comes back empty is not a mystery.
    SayStart();
    Said.Add("the process environment passes the 32 KiB DOS block: ");
    Said.Add(dropped.First.Data, dropped.First.Size);
    if (dropped.Count > 1) {
        Said.Add(" and ");
        Said.AddDecimal(dropped.Count - 1);
        Said.Add(dropped.Count > 2 ? " more variables" : " more variable");
    }
    Said.Add(" read as unset, and a ! child still gets them");
    SayEnd();
}

void SayRefused(SessionOpen result, const char* named, const LongText& why) {
    // Each a reason the file is kept from, and left as it is.
    constexpr const char* Kept = "; it is left as it is";
    switch (result) {
    case SessionOpen::Ready:
    case SessionOpen::NotSession: SayNamed(named, "the session file ", " is not a session file"); break;
    case SessionOpen::ReadOnly: SayNamed(named, "the session file ", " is read-only"); break;
    case SessionOpen::Busy: SayNamed(named, "the session file ", " is in use by another run"); break;
    case SessionOpen::ForeignLink:
        SayNamed(named, "the session file ", " is reached through ");
        Said.Add(why.Data, why.Size);
        Said.Add(", a symbolic link of another user");
        break;
    case SessionOpen::NotOwned: SayNamed(named, "the session file ", " belongs to another user"); break;
    case SessionOpen::OpenToOthers: SayNamed(named, "the session file ", " can be written by others"); break;
    case SessionOpen::Failed:
        SayNamed(named, "cannot read the session file ", ": ");
        Said.Add(why.Data, why.Size);
        Refuse();
    }
    Said.Add(Kept);
    Refuse();
}

void SayDamaged(const char* named, const SessionError& error) {
    SayNamed(named, "the session file ", " is damaged (");
    Said.Add(error.Data, error.Size);
    Said.Add("); it is left as it is");
    Refuse();
}

void SaySaveFailed(const char* named, const LongText& why) {
    SayNamed(named, "cannot save the session file ", ": ");
    Said.Add(why.Data, why.Size);
    SayEnd();
    // Standard output is already written out; only the exit code is left.
    HostExitNow(ExitCode::SessionFile);
}

// Without a session file the top-level block ends with the run, so a batch
// file that reads what V or E wrote there gets nothing: the run says so,
// naming the variables, and the two ways that work. The exit code stays.
void SayNotKept(const ChangeList& changes) {
    if (changes.Text.Size == 0) return;
    SayStart();
    Said.Add("no session keeps ");
    const char* at = changes.Text.Data;
    const char* end = at + changes.Text.Size;
    const char* record;
    uint32_t n;
    for (bool first = true; NextText(at, end, record, n); first = false) {
        if (!first) Said.Add(", ");
        Said.Add(record + 1, EntryNameSize(record + 1, n - 1));
    }
    Said.Add(" (TEMPORAX_DOSMEM names no file); ");
    Said.Add(HostKeepAdvice);
    SayEnd();
}
