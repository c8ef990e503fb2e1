// The process variables that the program itself asks for, found in one walk
// of the environment. A run asks for up to seven names, most of them unset
// (the locale's three, TZ and TZDIR, TEMPORAX_NOW, TEMPORAX_DOSMEM), and each
// getenv walks the whole environment: six walks were two thirds of the
// instructions of a run of the main job.
#include <cstring>

#include "platform/dos_services.h"
#include "platform/posix/posix.h"

extern char** environ;

namespace {

// In the order of Variable.
constexpr const char* Names[] = {"TZ", "TZDIR", FixedClockVariable, "TEMPORAX_DOSMEM", "LC_ALL", "LC_CTYPE", "LANG"};
constexpr size_t Count = sizeof Names / sizeof Names[0];
static_assert(Count == static_cast<size_t>(Variable::Count));

const char* Values[Count] = {};
bool Walked = false;

// Each name's first entry, as getenv finds it.
void Walk() {
    Walked = true;
    if (environ == nullptr) return;
    for (char** e = environ; *e != nullptr; ++e) {
        const char* entry = *e;
        // Every name asked for starts with T or L: most entries are passed
        // over at their first byte.
        if (entry[0] != 'T' && entry[0] != 'L') continue;
        for (size_t k = 0; k < Count; ++k) {
            size_t n = std::strlen(Names[k]);
            if (Values[k] == nullptr && std::strncmp(entry, Names[k], n) == 0 && entry[n] == '=') {
                Values[k] = entry + n + 1;
                break;
            }
        }
    }
}

}  // namespace

const char* HostVariable(Variable v) {
    if (!Walked) Walk();
    return Values[static_cast<size_t>(v)];
}
