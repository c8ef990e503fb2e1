// The session file's text: parse and format, and the changes it records. The
// file itself is each platform's (session_file_posix.cpp, dosmem_win32.cpp).
#include "platform/emulated/session_file.h"

namespace {

constexpr char Magic2[] = "temporax-session 2";
// Both first lines are accepted by ParseSession, but only this one makes the "end" line
// compulsory, and it is the only one FormatSession writes.
constexpr char Magic3[] = "temporax-session 3";

bool Is(const char* p, uint32_t n, const char* z) { return n == std::strlen(z) && std::memcmp(p, z, n) == 0; }
bool StartsWith(const char* p, uint32_t n, const char* z) {
    size_t k = std::strlen(z);
    return n >= k && std::memcmp(p, z, k) == 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void Encode(Room& out, const char* e, uint32_t size) {
    static const char Hex[] = "0123456789ABCDEF";
    for (uint32_t k = 0; k < size; ++k) {
        unsigned char b = static_cast<unsigned char>(e[k]);
        bool edgeSpace = b == ' ' && (k == 0 || k + 1 == size);
        if (b == '\\') {
            out.Add("\\\\", 2);
        } else if (b < 0x20 || b >= 0x7F || edgeSpace) {
            char x[4] = {'\\', 'x', Hex[b >> 4], Hex[b & 15]};
            out.Add(x, 4);
        } else {
            out.Add(static_cast<char>(b));
        }
    }
}

// Decodes an entry or a name into `out` (which holds the line's bytes at
// most, as decoding only shortens); its size, or -1 with the reason.
int32_t Decode(const char* text, uint32_t size, char* out, const char*& why) {
    uint32_t n = 0;
    for (uint32_t k = 0; k < size; ++k) {
        char c = text[k];
        if (c != '\\') {
            out[n++] = c;
            continue;
        }
        // A lone backslash at the end of the text fails both this test and the next one, so it
        // reaches the refusal below instead of reading past `size`.
        if (k + 1 < size && text[k + 1] == '\\') {
            out[n++] = '\\';
            ++k;
            continue;
        }
        // The bound keeps both digits inside the text: for \x41 alone, k is 0 and size is 4, so 3
        // < 4 holds. The digits then give 4 * 16 + 1 = 65, the letter A.
        if (k + 3 < size && text[k + 1] == 'x' && HexValue(text[k + 2]) >= 0 && HexValue(text[k + 3]) >= 0) {
            char b = static_cast<char>(HexValue(text[k + 2]) * 16 + HexValue(text[k + 3]));
            // Entries and changes are stored as zero-ended texts, so a zero byte here would cut
            // one record into two when NextText walks the list.
            if (b == '\0') {
                why = "a zero byte cannot stand in an entry";
                return -1;
            }
            out[n++] = b;
            // The loop's own ++k takes the fourth character of the escape.
            k += 3;
            continue;
        }
        why = "a backslash must begin \\\\ or \\xHH";
        return -1;
    }
    // ParseSession relies on this for "unset": an empty name has no "=" and would otherwise pass
    // its check.
    if (n == 0) {
        why = "an entry cannot be empty";
        return -1;
    }
    return static_cast<int32_t>(n);
}

// Decimal digits only, at most `maxDigits` of them.
bool ReadDecimal(const char* s, uint32_t n, uint32_t maxDigits, uint32_t& v) {
    // The digit limit also prevents overflow: callers ask for at most 5 digits, so v stays at or
    // below 99999.
    if (n == 0 || n > maxDigits) return false;
    v = 0;
    for (uint32_t k = 0; k < n; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        v = v * 10 + static_cast<uint32_t>(s[k] - '0');
    }
    return true;
}

bool ReadVersion(const char* s, uint32_t n, SessionState& st) {
    const char* dot = static_cast<const char*>(std::memchr(s, '.', n));
    if (dot == nullptr) return false;
    uint32_t before = static_cast<uint32_t>(dot - s), after = n - before - 1;
    uint32_t major, minor;
    // The length is tested first, so the two digits after the dot are known to lie within the
    // line. "5.00" gives 5 and 0, while "5.0" is refused. The limit of 255 lets major fit its
    // byte.
    if (after != 2 || !ReadDecimal(s, before, 3, major) || !ReadDecimal(dot + 1, 2, 2, minor) || major > 255)
        return false;
    st.DosMajor = static_cast<uint8_t>(major);
    st.DosMinor = static_cast<uint8_t>(minor);
    return true;
}

// Returns false so that a caller can refuse and give the reason in one statement. Clearing first
// leaves only the latest reason in `error`.
bool Fail(SessionError& error, uint32_t line, const char* why) {
    error.Clear();
    error.Add("line ");
    error.AddDecimal(line);
    error.Add(": ");
    error.Add(why);
    return false;
}

// --- Names ---------------------------------------------------------------------

// A table compares the hash and the size before the bytes, and measures no
// text again.
using Key = NameKey;

Key KeyOf(const char* text) {
    uint32_t h = 2166136261u;
    uint32_t n = 0;
    for (unsigned char c; (c = static_cast<unsigned char>(text[n])) != '\0' && c != '=';) {
        h = (h ^ c) * 16777619u;
        ++n;
    }
    return Key{text, n, h};
}

// Texts by their names, the last put of a name replacing the earlier: open
// addressing in slots of a fixed pool (TableSlots), cleared only as far as a
// use needs.
class NameTable {
public:
    // Room for `count` names, at most two thirds of the slots taken, in at
    // most `most` slots from `at`.
    void Reset(uint32_t count, Key* at, uint32_t most) {
        table_ = at;
        slots_ = 16;
        while (slots_ < count + count / 2 + 2 && slots_ < most) slots_ *= 2;
        std::memset(table_, 0, slots_ * sizeof table_[0]);
    }
    // The first slot after this table's, where the next table may start.
    Key* End() const { return table_ + slots_; }
    void Put(const Key& key) { *Slot(key) = key; }
    // The text put with this name, or nullptr.
    const char* Find(const Key& key) const { return Slot(key)->Text; }

private:
    Key* Slot(const Key& key) const {
        uint32_t mask = slots_ - 1;
        for (uint32_t k = key.Hash & mask;; k = (k + 1) & mask) {
            Key& t = table_[k];
            if (t.Text == nullptr) return &t;
            if (t.Hash == key.Hash && t.Size == key.Size && std::memcmp(t.Text, key.Text, key.Size) == 0) return &t;
        }
    }

    uint32_t slots_ = 0;
    Key* table_ = nullptr;
};

// Every name in a table is a distinct change or entry. A change takes at
// least 3 bytes of a change list ("u", a name byte, the zero byte); an entry
// at least 2 of a 32 KiB block.
constexpr uint32_t MaxChanges = MaxSessionFileBytes / 3;
constexpr uint32_t MaxEntries = MaxSessionCapacity / 2;
// Each large buffer starts on a page of its own (alignas): a run touches the
// pages it fills, and the small variables, which the static program's link
// gathers apart, share none with it.
constexpr uint32_t ChangeSlots = 1u << 18, BlockSlots = 1u << 16;
static_assert(ChangeSlots >= MaxChanges + MaxChanges / 2 + 2);
static_assert(BlockSlots >= 2 * MaxEntries + MaxEntries + 2);
// The tables used together lie one after the other in one pool, each as
// large as its use needs: the few dozen names of a run share a page or two
// in place of a page in each table.
alignas(4096) Key TableSlots[ChangeSlots + 2 * BlockSlots];
NameTable Before;  // changes, or a block's entries: up to ChangeSlots, from the pool's start
NameTable After, Named;  // a block's entries; two blocks' names: up to BlockSlots each, after Before

// The text of a change record (after its kind byte).
const char* ChangeText(const char* record) { return record + 1; }
bool ChangeIsSet(const char* record) { return record[0] == 's'; }

// Every record ends in one zero byte and holds none inside, so the zero bytes count the records.
// Repeated names are counted again, which only makes the table roomier.
uint32_t CountTexts(const char* p, uint32_t size) {
    uint32_t n = 0;
    for (uint32_t k = 0; k < size; ++k) n += p[k] == '\0';
    return n;
}

}  // namespace

void LendLastingRoom(Room& room, uint32_t capacity) {
    // The lists that take room here are static and take it once: the
    // changes a child is handed, the lists of a layout anew and of a save,
    // and a test's lists. Each starts on a page, as the buffers do.
    alignas(4096) static char store[8u << 20];
    static uint32_t used = 0;
    uint32_t rest = static_cast<uint32_t>(sizeof store) - used;
    if (capacity > rest) capacity = rest;
    room.Lend(store + used, capacity);
    used += (capacity + 4095) & ~4095u;
}

bool EntryList::Add(const char* entry, size_t size) {
    Ensure();
    if (size + 1 > Text.Capacity - Text.Size) return false;
    Text.Add(entry, size);
    Text.Add('\0');
    ++Count;
    return true;
}

bool ChangeList::Add(bool set, const char* text, size_t size) {
    Ensure();
    if (size + 2 > Text.Capacity - Text.Size) return false;
    Text.Add(set ? 's' : 'u');
    Text.Add(text, size);
    Text.Add('\0');
    return true;
}

uint32_t EntryNameSize(const char* entry, uint32_t size) {
    const void* eq = std::memchr(entry, '=', size);
    return eq == nullptr ? size : static_cast<uint32_t>(static_cast<const char*>(eq) - entry);
}

namespace {

// What the lines read so far have given.
struct Reading {
    bool HaveDos = false;
    bool HaveCapacity = false;
    bool Ended = false;
    // The bytes the set entries take in a block, its last zero byte included.
    uint32_t SetBytes = 1;
};

// A "set" or "unset" line; the reason when it is refused, else null.
const char* ReadChange(const char* line, uint32_t n, SessionState& st, Reading& r) {
    alignas(4096) static char decoded[MaxSessionFileBytes];
    bool set = line[0] == 's';
    uint32_t skip = set ? 4 : 6;
    // Decoded where the change goes, after its kind byte, when even the
    // undecoded text fits there (the decoded one is never longer): no copy,
    // and no page of the buffer apart. Else in that buffer, since the
    // decoded text may still fit.
    Room& list = st.Changes.Text;
    bool inPlace = n - skip + 2 <= list.Capacity - list.Size;
    char* out = inPlace ? list.Data + list.Size + 1 : decoded;
    const char* why = nullptr;
    int32_t got = Decode(line + skip, n - skip, out, why);
    if (got < 0) return why;
    uint32_t size = static_cast<uint32_t>(got);
    uint32_t name = EntryNameSize(out, size);
    if (set && (name == 0 || name == size)) return "a \"set\" line holds NAME=value, with a name";
    if (!set && name != size) return "an \"unset\" line holds a name, without \"=\"";
    if (set) r.SetBytes += size + 1;
    if (inPlace) {
        list.Data[list.Size] = set ? 's' : 'u';
        list.Data[list.Size + 1 + size] = '\0';
        list.Size += size + 2;
        return nullptr;
    }
    if (!st.Changes.Add(set, decoded, size)) return "too many changes for a session file";
    return nullptr;
}

// A line after the first; the reason when it is refused, else null.
const char* ReadLine(const char* line, uint32_t n, SessionState& st, Reading& r) {
    uint32_t spaces = 0;
    while (spaces < n && line[spaces] == ' ') ++spaces;
    if (spaces == n || line[0] == '#') return nullptr;
    if (r.Ended) return "a line after the \"end\" line";
    if (StartsWith(line, n, "set ") || StartsWith(line, n, "unset ")) return ReadChange(line, n, st, r);
    if (StartsWith(line, n, "dos ")) {
        if (r.HaveDos) return "a second \"dos\" line";
        if (!ReadVersion(line + 4, n - 4, st)) return "the DOS version must read like 5.00";
        r.HaveDos = true;
        return nullptr;
    }
    if (StartsWith(line, n, "capacity ")) {
        if (r.HaveCapacity) return "a second \"capacity\" line";
        uint32_t v;
        if (!ReadDecimal(line + 9, n - 9, 5, v) || v < 16 || v > MaxSessionCapacity || v % 16 != 0)
            return "the capacity must be a multiple of 16 from 16 to 32768";
        st.Capacity = static_cast<uint16_t>(v);
        r.HaveCapacity = true;
        return nullptr;
    }
    if (Is(line, n, "end")) {
        r.Ended = true;
        return nullptr;
    }
    return "not a \"dos\", \"capacity\", \"set\", \"unset\" or \"end\" line";
}

}  // namespace

bool ParseSession(const char* text, uint32_t size, SessionState& st, SessionError& error) {
    st.Reset();
    st.Changes.Ensure();
    Reading r;
    bool needEnd = false, lastCut = false;
    uint32_t number = 0;
    for (uint32_t pos = 0; pos < size;) {
        const char* line = text + pos;
        const void* nl = std::memchr(line, '\n', size - pos);
        uint32_t n = nl == nullptr ? size - pos : static_cast<uint32_t>(static_cast<const char*>(nl) - line);
        pos += nl == nullptr ? n : n + 1;
        lastCut = nl == nullptr;
        ++number;
        if (n > 0 && line[n - 1] == '\r') --n;
        if (std::memchr(line, '\0', n) != nullptr) return Fail(error, number, "a zero byte cannot stand in a line");
        if (number == 1) {
            if (!Is(line, n, Magic2) && !Is(line, n, Magic3))
                return Fail(error, number, "not a session file (the first line is not \"temporax-session 3\")");
            needEnd = Is(line, n, Magic3);
            continue;
        }
        const char* why = ReadLine(line, n, st, r);
        if (why != nullptr) return Fail(error, number, why);
    }
    if (number == 0) return Fail(error, 1, "the file is empty");
    if (needEnd && !r.Ended) return Fail(error, number, "no \"end\" line: the file is cut short");
    // A format 2 file has no "end" line: its last line end is what shows it
    // whole, so a value cut in mid-line is not taken for the whole value.
    if (!needEnd && lastCut) return Fail(error, number, "the last line has no line end: the file is cut short");
    if (!r.HaveDos) return Fail(error, number, "no \"dos\" line");
    if (!r.HaveCapacity) return Fail(error, number, "no \"capacity\" line");
    if (r.SetBytes > st.Capacity) {
        Fail(error, number, "the entries take ");
        error.AddDecimal(r.SetBytes);
        error.Add(" bytes, more than the capacity of ");
        error.AddDecimal(st.Capacity);
        return false;
    }
    return true;
}

bool FormatSession(const SessionState& st, Room& out) {
    out.Clear();
    out.Add(Magic3);
    out.Add(
        "\n"
        "# The DOS session of temporax (TEMPORAX_DOSMEM): what the session changed\n"
        "# in the top-level command interpreter's environment block, which each\n"
        "# run makes of the process environment. In an entry \\\\ is a backslash\n"
        "# and \\xHH the byte HH; a space at either end is written \\x20. The\n"
        "# last line is \"end\": a file without it is cut short.\n");
    out.Add("dos ");
    out.AddDecimal(st.DosMajor);
    out.Add('.');
    out.Add(static_cast<char>('0' + st.DosMinor / 10));
    out.Add(static_cast<char>('0' + st.DosMinor % 10));
    out.Add("\ncapacity ");
    out.AddDecimal(st.Capacity);
    out.Add('\n');
    const char* at = st.Changes.Text.Data;
    const char* end = at + st.Changes.Text.Size;
    const char* record;
    uint32_t n;
    while (NextText(at, end, record, n)) {
        out.Add(ChangeIsSet(record) ? "set " : "unset ");
        Encode(out, ChangeText(record), n - 1);
        out.Add('\n');
    }
    out.Add("end\n");
    return !out.Over && !st.Changes.Text.Over;
}

void ApplyChanges(const EntryList& process, const ChangeList& changes, uint32_t capacity, EntryList& out,
                  FewChangesTable* few) {
    out.Clear();
    // The last change of each name decides it.
    const char* begin = changes.Text.Data;
    const char* end = begin + changes.Text.Size;
    uint32_t count = CountTexts(begin, changes.Text.Size);
    constexpr uint32_t FewSlots = sizeof few->Slots / sizeof few->Slots[0];
    static_assert(FewSlots >= FewChanges + FewChanges / 2 + 2);
    if (few != nullptr && count <= FewChanges)
        Before.Reset(count, few->Slots, FewSlots);
    else
        Before.Reset(count, TableSlots, ChangeSlots);
    const char* at = begin;
    const char* record;
    uint32_t n;
    while (NextText(at, end, record, n)) Before.Put(KeyOf(ChangeText(record)));
    // The set entries (each the last change of its name) go last, in the
    // order of those changes; the room they take is counted first, and they
    // are taken from the change list itself at the end, not gathered apart.
    auto lastSet = [](const char* r) { return ChangeIsSet(r) && Before.Find(KeyOf(ChangeText(r))) == ChangeText(r); };
    uint32_t used = 1;
    for (at = begin; NextText(at, end, record, n);)
        if (lastSet(record)) used += n;  // the entry (n - 1 bytes) and its zero byte
    const char* e;
    at = process.Text.Data;
    const char* processEnd = at + process.Text.Size;
    while (NextText(at, processEnd, e, n)) {
        if (Before.Find(KeyOf(e)) != nullptr || used + n + 1 > capacity) continue;
        out.Add(e, n);
        used += n + 1;
    }
    for (at = begin; NextText(at, end, record, n);)
        if (lastSet(record)) out.Add(ChangeText(record), n - 1);
}

void RecordChanges(const EntryView& from, const EntryView& to, ChangeList& changes) {
    // Most runs leave the block as it was, byte for byte: nothing to record.
    if (from == to) return;
    const char* fromEnd = from.Data + from.Size;
    const char* toEnd = to.Data + to.Size;
    const char* at;
    const char* e;
    uint32_t n;
    // The last entry of each name in each block.
    Before.Reset(from.Count, TableSlots, ChangeSlots);
    for (at = from.Data; NextText(at, fromEnd, e, n);) Before.Put(KeyOf(e));
    After.Reset(to.Count, Before.End(), BlockSlots);
    for (at = to.Data; NextText(at, toEnd, e, n);) After.Put(KeyOf(e));
    // The names this run changed, each at the entry that decides it: a set
    // at the last entry of its name in `to`, an unset at the first entry in
    // `from` of a name that `to` no longer holds.
    Named.Reset(from.Count + to.Count, After.End(), BlockSlots);
    for (at = to.Data; NextText(at, toEnd, e, n);) {
        Key key = KeyOf(e);
        // Only what a set line can hold.
        if (key.Size == 0 || key.Size == n) continue;
        if (After.Find(key) != e) continue;
        const char* was = Before.Find(key);
        if (was == nullptr || std::strcmp(was, e) != 0) Named.Put(key);
    }
    for (at = from.Data; NextText(at, fromEnd, e, n);) {
        Key key = KeyOf(e);
        if (key.Size != 0 && After.Find(key) == nullptr && Named.Find(key) == nullptr) Named.Put(key);
    }
    // A name changed again gives up its earlier change: the list closes up
    // over it, in place, and this run's changes follow in block order.
    Room& list = changes.Text;
    const uint32_t earlier = list.Size;
    uint32_t kept = 0;
    const char* record;
    for (at = list.Data; NextText(at, list.Data + earlier, record, n);) {
        if (Named.Find(KeyOf(ChangeText(record))) != nullptr) continue;
        std::memmove(list.Data + kept, record, n + 1);
        kept += n + 1;
    }
    list.Size = kept;
    bool whole = true;
    for (at = to.Data; NextText(at, toEnd, e, n);)
        if (Named.Find(KeyOf(e)) == e) whole = changes.Add(true, e, n) && whole;
    for (at = from.Data; NextText(at, fromEnd, e, n);) {
        Key key = KeyOf(e);
        if (Named.Find(key) == e) whole = changes.Add(false, e, key.Size) && whole;
    }
    // A change that found no room must not be lost unsaid: the save refuses
    // a list that is not whole.
    if (!whole) list.Over = true;
}
