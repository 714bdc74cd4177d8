// The terminal host's key decoder: the byte sequences of xterm, tmux and screen, rxvt and the
// Linux console as the PC keyboard's codes (a character, or 0 and a scan code).
#include <cstddef>
#include <cstdint>

#include "../../platform/cp437.h"
#include "../../platform/pc_keys.h"
#include "../../platform/utf8.h"
#include "terminal.h"

namespace {

using namespace PcKeys;
constexpr PcKey NoKey{0, 0};  // a sequence understood, and ignored
constexpr size_t LongestSequence = 64;  // anything longer is noise, dropped

bool IsKey(PcKey k) { return k.Char != 0 || k.Scan != 0; }


// The keys of "CSI n ~" (and rxvt's ^ $ @ forms): the VT220 editing keypad and F keys.
PcKey TildeKey(int n)
{
    switch (n) {
    case 1: case 7: return Home;
    case 2: return Ins;
    case 3: return Del;
    case 4: case 8: return End;
    case 5: return PgUp;
    case 6: return PgDn;
    case 11: case 12: case 13: case 14: case 15: return Function(n - 10);
    case 17: case 18: case 19: case 20: case 21: return Function(n - 11);
    case 23: case 24: return Function(n - 12);
    default: return NoKey;
    }
}

// A final byte common to CSI and SS3: cursor keys, Home/End, F1-F4 (modifiers already dropped).
PcKey FinalKey(uint8_t final)
{
    switch (final) {
    case 'A': case 'a': return Up;
    case 'B': case 'b': return Down;
    case 'C': case 'c': return Right;
    case 'D': case 'd': return Left;
    case 'H': return Home;
    case 'F': return End;
    case 'P': return Function(1);
    case 'Q': return Function(2);
    case 'R': return Function(3);
    case 'S': return Function(4);
    default: return NoKey;
    }
}

// SS3 from the keypad in application mode: Enter, the operators and the digits.
PcKey KeypadKey(uint8_t final)
{
    if (final == 'M') return Enter;
    if (final >= 'p' && final <= 'y') return {static_cast<uint8_t>('0' + final - 'p'), 0};
    switch (final) {
    case 'j': return {'*', 0};
    case 'k': return {'+', 0};
    case 'l': return {',', 0};
    case 'm': return {'-', 0};
    case 'n': return {'.', 0};
    case 'o': return {'/', 0};
    case 'X': return {'=', 0};
    default: return FinalKey(final);
    }
}

// The first number of a CSI sequence's parameter bytes; -1 when absent.
int FirstParameter(const uint8_t* params, size_t count)
{
    int first = -1;
    for (size_t i = 0; i < count && params[i] >= '0' && params[i] <= '9'; ++i) {
        first = (first < 0 ? 0 : first) * 10 + (params[i] - '0');
        if (first > 9999) first = 9999;
    }
    return first;
}

// The key of a complete CSI sequence: parameter bytes params[0..count), then `final`.
PcKey CsiKey(const uint8_t* params, size_t count, bool intermediates, uint8_t final)
{
    if (intermediates) return NoKey;
    if (count > 0 && params[0] >= '<' && params[0] <= '?') return NoKey;  // private: reports
    int first = FirstParameter(params, count);
    if (final == '~' || final == '^' || final == '@') return TildeKey(first);
    if (final == 'Z') return ShiftTab;
    if (first > 1) return NoKey;  // "CSI 1;5A" is a modified key; "CSI 12;40R" is a report
    return FinalKey(final);
}

enum class Outcome { Key, Skip, NeedMore };

struct Step {
    Outcome What;
    size_t Length;
    PcKey Key;
};

// An escape sequence at s[0] == ESC, s[0..n) available.
Step DecodeEscape(const uint8_t* s, size_t n, bool final)
{
    if (n < 2) return final ? Step{Outcome::Key, 1, Esc} : Step{Outcome::NeedMore, 0, NoKey};
    uint8_t kind = s[1];
    if (kind == 0x1B) {
        // ESC ESC [ ... is a key with Alt (rxvt); two ESCs alone are two ESC presses.
        if (n < 3 && !final) return {Outcome::NeedMore, 0, NoKey};
        if (n >= 3 && (s[2] == '[' || s[2] == 'O')) return {Outcome::Skip, 1, NoKey};
        return {Outcome::Key, 1, Esc};
    }
    if (kind != '[' && kind != 'O') return {Outcome::Skip, 1, NoKey};  // Alt+key: the key alone
    if (kind == '[' && n >= 3 && s[2] == '[') {
        // The Linux console's F1-F5: ESC [ [ A..E.
        if (n < 4) return final ? Step{Outcome::Skip, n, NoKey} : Step{Outcome::NeedMore, 0, NoKey};
        uint8_t c = s[3];
        if (c >= 'A' && c <= 'E') return {Outcome::Key, 4, Function(c - 'A' + 1)};
        return {Outcome::Skip, 3, NoKey};
    }
    size_t i = 2;
    size_t paramEnd = 2;
    bool intermediates = false;
    for (; i < n && i < LongestSequence; ++i) {
        uint8_t c = s[i];
        bool privateSequence = s[2] >= '<' && s[2] <= '?';
        if (c >= 0x30 && c <= 0x3F && !intermediates) {
            paramEnd = i + 1;
        } else if (c == '$' && kind == '[' && !privateSequence && !intermediates) {
            // rxvt's shifted editing keys end in '$', elsewhere an intermediate byte.
            PcKey key = TildeKey(FirstParameter(s + 2, paramEnd - 2));
            return {IsKey(key) ? Outcome::Key : Outcome::Skip, i + 1, key};
        } else if (c >= 0x20 && c <= 0x2F) {
            intermediates = true;
        } else if (c >= 0x40 && c <= 0x7E) {
            PcKey key = kind == '[' ? CsiKey(s + 2, paramEnd - 2, intermediates, c) : KeypadKey(c);
            if (kind == 'O' && paramEnd > 2 && !(c >= 'A' && c <= 'S')) key = NoKey;
            return {IsKey(key) ? Outcome::Key : Outcome::Skip, i + 1, key};
        } else {
            // A control or a non-ASCII byte cuts the sequence short: drop what came so far.
            return {Outcome::Skip, i, NoKey};
        }
    }
    if (i >= LongestSequence) return {Outcome::Skip, i, NoKey};
    if (!final) return {Outcome::NeedMore, 0, NoKey};
    // Timed out: ESC and one more byte were Alt with that key; a longer fragment is noise.
    if (n == 2) return {Outcome::Skip, 1, NoKey};
    return {Outcome::Skip, n, NoKey};
}

// A UTF-8 character at s[0] >= 0x80.
Step DecodeText(const uint8_t* s, size_t n, bool final)
{
    Utf8Step step = DecodeUtf8(s, n);
    if (step.Status == Utf8Status::Incomplete) return final ? Step{Outcome::Skip, n, NoKey} : Step{Outcome::NeedMore, 0, NoKey};
    uint8_t code;
    if (step.Status == Utf8Status::Scalar && Cp437FromUnicode(step.Scalar, &code)) return {Outcome::Key, step.Length, {code, 0}};
    return {Outcome::Skip, step.Length, NoKey};
}

Step DecodeOne(const uint8_t* s, size_t n, bool final)
{
    uint8_t b = s[0];
    switch (b) {
    case 0x1B: return DecodeEscape(s, n, final);
    case 0x7F: case 0x08: return {Outcome::Key, 1, Backspace};  // DEL is the Backspace key
    case 0x09: return {Outcome::Key, 1, Tab};
    case 0x0D: return {Outcome::Key, 1, Enter};
    case 0x0A: return {Outcome::Key, 1, {10, ScanEnter}};  // Ctrl+Enter on the PC
    case 0x00: return {Outcome::Key, 1, {0, ScanCtrlAt}};    // Ctrl+@: the PC's 0, 3
    default: break;
    }
    if (b < 0x80) return {Outcome::Key, 1, {b, 0}};  // characters and Ctrl+letter codes
    return DecodeText(s, n, final);
}

}  // namespace

std::size_t TerminalDecodeKeys(const uint8_t* bytes, std::size_t n, bool final, HostEvent* out,
                               std::size_t outCapacity, std::size_t* outCount)
{
    *outCount = 0;
    std::size_t i = 0;
    while (i < n && *outCount < outCapacity) {
        if (bytes[i] == 0x03) {  // Ctrl+C is the break key
            out[(*outCount)++] = {HostEventKind::Break, 0, 0};
            ++i;
            continue;
        }
        Step step = DecodeOne(bytes + i, n - i, final);
        if (step.What == Outcome::NeedMore) break;
        if (step.What == Outcome::Key) out[(*outCount)++] = {HostEventKind::Key, step.Key.Char, step.Key.Scan};
        i += step.Length;
    }
    return i;
}
