// The session file's text: parse and format, and the changes it records. The
// file itself is each platform's (session_file_posix.cpp on POSIX).
#include "platform/emulated/session_file.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view Magic1 = "temporax-session 1";
constexpr std::string_view Magic2 = "temporax-session 2";

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void Encode(std::string& out, const std::string& e) {
    static const char Hex[] = "0123456789ABCDEF";
    for (size_t k = 0; k < e.size(); ++k) {
        unsigned char b = static_cast<unsigned char>(e[k]);
        bool edgeSpace = b == ' ' && (k == 0 || k + 1 == e.size());
        if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b >= 0x7F || edgeSpace) {
            out += "\\x";
            out += Hex[b >> 4];
            out += Hex[b & 15];
        } else {
            out += static_cast<char>(b);
        }
    }
}

bool DecodeEntry(std::string_view text, std::string& out, std::string& why) {
    out.clear();
    for (size_t k = 0; k < text.size(); ++k) {
        char c = text[k];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (k + 1 < text.size() && text[k + 1] == '\\') {
            out += '\\';
            ++k;
            continue;
        }
        if (k + 3 < text.size() && text[k + 1] == 'x' && HexValue(text[k + 2]) >= 0 && HexValue(text[k + 3]) >= 0) {
            char b = static_cast<char>(HexValue(text[k + 2]) * 16 + HexValue(text[k + 3]));
            if (b == '\0') {
                why = "a zero byte cannot stand in an entry";
                return false;
            }
            out += b;
            k += 3;
            continue;
        }
        why = "a backslash must begin \\\\ or \\xHH";
        return false;
    }
    if (out.empty()) {
        why = "an entry cannot be empty";
        return false;
    }
    return true;
}

// Decimal digits only, at most `maxDigits` of them.
bool ReadDecimal(std::string_view s, size_t maxDigits, uint32_t& v) {
    if (s.empty() || s.size() > maxDigits) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

bool ReadVersion(std::string_view s, SessionState& st) {
    size_t dot = s.find('.');
    if (dot == std::string_view::npos || s.size() - dot - 1 != 2) return false;
    uint32_t major, minor;
    if (!ReadDecimal(s.substr(0, dot), 3, major) || !ReadDecimal(s.substr(dot + 1), 2, minor) || major > 255)
        return false;
    st.DosMajor = static_cast<uint8_t>(major);
    st.DosMinor = static_cast<uint8_t>(minor);
    return true;
}

bool Fail(std::string& error, size_t line, const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    return false;
}

}  // namespace

uint32_t SessionBytesUsed(const std::vector<std::string>& entries) {
    uint32_t n = 1;
    for (const std::string& e : entries) n += static_cast<uint32_t>(e.size()) + 1;
    return n;
}

bool ParseSession(std::string_view text, SessionState& out, std::string& error) {
    SessionState st;
    bool haveDos = false, haveCapacity = false;
    size_t number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (number == 1) {
            if (line != Magic1 && line != Magic2)
                return Fail(error, number, "not a session file (the first line is not \"temporax-session 2\")");
            st.Whole = line == Magic1;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (st.Whole && StartsWith(line, "entry ")) {
            std::string entry, why;
            if (!DecodeEntry(line.substr(6), entry, why)) return Fail(error, number, why);
            st.Entries.push_back(std::move(entry));
        } else if (!st.Whole && (StartsWith(line, "set ") || StartsWith(line, "unset "))) {
            SessionChange change;
            change.Set = line[0] == 's';
            std::string why;
            if (!DecodeEntry(line.substr(change.Set ? 4 : 6), change.Text, why)) return Fail(error, number, why);
            st.Changes.push_back(std::move(change));
        } else if (StartsWith(line, "dos ")) {
            if (haveDos) return Fail(error, number, "a second \"dos\" line");
            if (!ReadVersion(line.substr(4), st)) return Fail(error, number, "the DOS version must read like 5.00");
            haveDos = true;
        } else if (StartsWith(line, "capacity ")) {
            if (haveCapacity) return Fail(error, number, "a second \"capacity\" line");
            uint32_t v;
            if (!ReadDecimal(line.substr(9), 5, v) || v < 16 || v > MaxSessionCapacity || v % 16 != 0)
                return Fail(error, number, "the capacity must be a multiple of 16 from 16 to 32768");
            st.Capacity = static_cast<uint16_t>(v);
            haveCapacity = true;
        } else {
            return Fail(error, number,
                        st.Whole ? "not a \"dos\", \"capacity\" or \"entry\" line"
                                 : "not a \"dos\", \"capacity\", \"set\" or \"unset\" line");
        }
    }
    if (number == 0) return Fail(error, 1, "the file is empty");
    if (!haveDos) return Fail(error, number, "no \"dos\" line");
    if (!haveCapacity) return Fail(error, number, "no \"capacity\" line");
    std::vector<std::string> sets;
    for (const SessionChange& c : st.Changes)
        if (c.Set) sets.push_back(c.Text);
    uint32_t used = SessionBytesUsed(st.Whole ? st.Entries : sets);
    if (used > st.Capacity)
        return Fail(error, number,
                    "the entries take " + std::to_string(used) + " bytes, more than the capacity of " +
                        std::to_string(st.Capacity));
    out = std::move(st);
    return true;
}

std::string FormatSession(const SessionState& st) {
    std::string out(Magic2);
    out +=
        "\n"
        "# The DOS session of temporax (TEMPORAX_DOSMEM): what the session changed\n"
        "# in the top-level command interpreter's environment block, which each\n"
        "# run makes of the process environment. In an entry \\\\ is a backslash\n"
        "# and \\xHH the byte HH; a space at either end is written \\x20.\n";
    out += "dos " + std::to_string(st.DosMajor) + "." + static_cast<char>('0' + st.DosMinor / 10) +
           static_cast<char>('0' + st.DosMinor % 10) + "\n";
    out += "capacity " + std::to_string(st.Capacity) + "\n";
    for (const SessionChange& c : st.Changes) {
        out += c.Set ? "set " : "unset ";
        Encode(out, c.Text);
        out += "\n";
    }
    return out;
}

std::string_view EntryName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> ApplyChanges(const std::vector<std::string>& process,
                                      const std::vector<SessionChange>& changes, uint32_t capacity) {
    // The last change of each name decides it.
    std::vector<std::string> sets;
    std::unordered_set<std::string_view> touched;
    for (size_t k = changes.size(); k-- > 0;) {
        std::string_view name = changes[k].Set ? EntryName(changes[k].Text) : std::string_view(changes[k].Text);
        if (!touched.insert(name).second) continue;
        if (changes[k].Set) sets.push_back(changes[k].Text);
    }
    std::reverse(sets.begin(), sets.end());
    std::vector<std::string> out;
    uint32_t used = SessionBytesUsed(sets);
    for (const std::string& e : process) {
        if (touched.count(EntryName(e)) != 0 || used + e.size() + 1 > capacity) continue;
        out.push_back(e);
        used += static_cast<uint32_t>(e.size()) + 1;
    }
    out.insert(out.end(), sets.begin(), sets.end());
    return out;
}

namespace {

// The last entry of each name in a block, by name.
std::unordered_map<std::string_view, std::string_view> LastEntries(const std::vector<std::string>& block) {
    std::unordered_map<std::string_view, std::string_view> out;
    out.reserve(block.size());
    for (const std::string& e : block) out[EntryName(e)] = e;
    return out;
}

}  // namespace

void RecordChanges(const std::vector<std::string>& from, const std::vector<std::string>& to,
                   std::vector<SessionChange>& changes) {
    std::unordered_map<std::string_view, std::string_view> before = LastEntries(from), after = LastEntries(to);
    std::vector<SessionChange> added;
    std::unordered_set<std::string> named;
    for (const std::string& e : to) {
        std::string_view name = EntryName(e);
        // Each name once, at its last entry.
        if (after[name].data() != e.data()) continue;
        auto was = before.find(name);
        if (was != before.end() && was->second == e) continue;
        added.push_back(SessionChange{true, e});
        named.emplace(name);
    }
    for (const std::string& e : from) {
        std::string_view name = EntryName(e);
        if (after.count(name) != 0 || named.count(std::string(name)) != 0) continue;
        added.push_back(SessionChange{false, std::string(name)});
        named.emplace(name);
    }
    if (added.empty()) return;
    // A name changed again gives up its earlier change.
    std::erase_if(changes, [&](const SessionChange& c) {
        return named.count(std::string(c.Set ? EntryName(c.Text) : std::string_view(c.Text))) != 0;
    });
    changes.insert(changes.end(), added.begin(), added.end());
}
