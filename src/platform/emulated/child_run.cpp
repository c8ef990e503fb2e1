// RunProgram of the hosted builds: the nesting bound, the changes the child
// inherits, and the session lent while it runs (see child_run.h).
#include "platform/emulated/child_run.h"

#include <cstring>

#include "platform/dos_services.h"
#include "platform/emulated/dosmem.h"
#include "platform/emulated/os.h"
#include "platform/emulated/session_file.h"

namespace {

constexpr uint16_t NotEnoughMemory = 8;
constexpr size_t NestingNameSize = sizeof NestingVariable - 1;

// This run's level-0 changes and then the child's nesting count.
ChangeList Changes;  // its room taken only for a child

struct Found {
    unsigned Runs = 0;
};

void FindNesting(const char* entry, size_t size, void* context) {
    if (size <= NestingNameSize || std::memcmp(entry, NestingVariable, NestingNameSize) != 0 ||
        entry[NestingNameSize] != '=')
        return;
    static_cast<Found*>(context)->Runs =
        EnclosingRuns(entry + NestingNameSize + 1, static_cast<uint32_t>(size - NestingNameSize - 1));
}

}  // namespace

unsigned EnclosingRuns(const char* value, uint32_t size) {
    unsigned n = 0;
    if (size == 0) return 0;
    for (uint32_t k = 0; k < size; ++k) {
        if (value[k] < '0' || value[k] > '9' || n > NestingLimit) return 0;
        n = n * 10 + static_cast<unsigned>(value[k] - '0');
    }
    return n;
}

void HostChildChanges(void (*each)(const char* text, uint32_t size, bool set, void* context), void* context) {
    const char* at = Changes.Text.Data;
    const char* end = at + Changes.Text.Size;
    const char* record;
    uint32_t n;
    // Each record is its kind byte ('s' or 'u') and the entry or the name.
    while (NextText(at, end, record, n)) each(record + 1, n - 1, record[0] == 's', context);
}

uint16_t RunProgram(TextView path, TextView tail) {
    Found found;
    HostProcessEntries(FindNesting, &found);
    if (found.Runs + 1 >= NestingLimit) return NotEnoughMemory;
    HostOwnChanges(Changes);
    Bytes<NestingNameSize + 1 + 10> nesting;
    nesting.Add(NestingVariable);
    nesting.Add('=');
    nesting.AddDecimal(found.Runs + 1);
    Changes.Add(true, nesting.Data, nesting.Size);
    // A child may be this program again, on the same session, as on DOS: the
    // session is saved and let go while it runs, and read anew after it.
    HostLendSession();
    uint16_t error = HostSpawn(path, tail);
    HostTakeSessionBack();
    return error;
}
