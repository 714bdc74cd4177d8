// The simulator's script: one event a line at the script's time, which `frames` and `ms` move on.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sstream>

#include "../../platform/cp437.h"
#include "../../platform/machine.h"
#include "../../platform/pc_keys.h"
#include "../../platform/utf8.h"
#include "headless.h"

namespace {

// One UTF-8 character as its code-page-437 code: every character a host can type.
bool Cp437FromUtf8(const std::string& text, uint8_t* code)
{
    if (text.empty()) return false;
    Utf8Step step = DecodeUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return step.Status == Utf8Status::Scalar && step.Length == text.size() && Cp437FromUnicode(step.Scalar, code);
}

bool ParseCount(const std::string& word, int64_t limit, int64_t* value)
{
    if (word.empty() || word.size() > 12) return false;
    for (char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    *value = std::strtoll(word.c_str(), nullptr, 10);
    return *value <= limit;
}

// A key of the script: a PC key's name (PcKeyByName), 'c' for one character (anything code
// page 437 shows), or a code 0-255.
bool KeyByName(const std::string& name, uint8_t* character, uint8_t* scan)
{
    if (PcKey key; PcKeyByName(name, &key)) {
        *character = key.Char;
        *scan = key.Scan;
        return true;
    }
    if (name.size() >= 3 && name.front() == '\'' && name.back() == '\'') {
        *scan = 0;
        return Cp437FromUtf8(name.substr(1, name.size() - 2), character);
    }
    int64_t code;
    if (ParseCount(name, 255, &code)) {
        *character = static_cast<uint8_t>(code);
        *scan = 0;
        return true;
    }
    return false;
}

}  // namespace

namespace {

constexpr int64_t Limit = 100000000;            // a day and more of frames or milliseconds
constexpr int64_t LongestScriptNs = 1LL << 56;  // over two years: no sum of steps overflows
constexpr std::size_t LongestLine = 4096;       // far more than any event and its comment

// Where a script has got to: the script's time and the number of the line last read.
struct ScriptPlace {
    int64_t At = 0;
    int Number = 0;
};

// One line of a script: its event queued at the script's time, or the time moved on.
bool ParseLine(std::string line, ScriptPlace& place, std::string* error)
{
    ++place.Number;
    // '#' starts a comment, except inside a quoted character.
    std::size_t hash = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\'') {
            std::size_t close = line.find('\'', i + 1);
            if (close != std::string::npos && close > i + 1) { i = close; continue; }
        }
        if (line[i] == '#') { hash = i; break; }
    }
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string verb, argument;
    if (!(words >> verb)) return true;
    std::getline(words >> std::ws, argument);
    while (!argument.empty() && std::isspace(static_cast<unsigned char>(argument.back()))) argument.pop_back();
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(place.Number) + ": " + why;
        return false;
    };
    int64_t count;
    int64_t& at = place.At;
    if (verb == "frames") {
        if (!ParseCount(argument, Limit, &count)) return fail("frames takes a count");
        // count * 10^12 / 70086, split so that the product never overflows 64 bits.
        at += count / RetraceRateMilliHz * 1000000000000LL + count % RetraceRateMilliHz * 1000000000000LL / RetraceRateMilliHz;
    } else if (verb == "ms") {
        if (!ParseCount(argument, Limit, &count)) return fail("ms takes a count");
        at += count * 1000000;
    } else if (verb == "key") {
        uint8_t character, scan;
        if (!KeyByName(argument, &character, &scan)) return fail("unknown key '" + argument + "'");
        HeadlessAddKey(at, character, scan);
    } else if (verb == "break") {
        if (!argument.empty()) return fail("break takes nothing");
        HeadlessAddBreak(at);
    } else if (verb == "snap") {
        bool plain = !argument.empty() && argument.size() <= 64;
        for (char c : argument) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.');
        if (!plain || argument[0] == '.') return fail("snap takes a name of letters, digits, '-', '_' and '.'");
        HeadlessAddSnap(at, argument);
    } else {
        return fail("unknown verb '" + verb + "'");
    }
    if (at > LongestScriptNs) return fail("the script runs longer than two years");
    return true;
}

std::FILE* Stream = nullptr;  // the script read as the run goes; null when none
ScriptPlace StreamPlace;

}  // namespace

bool HeadlessLoadScript(const std::string& script, std::string* error)
{
    std::istringstream lines(script);
    std::string line;
    ScriptPlace place;
    while (std::getline(lines, line))
        if (!ParseLine(line, place, error)) return false;
    return true;
}

void HeadlessStreamScript(std::FILE* in)
{
    Stream = in;
    StreamPlace = {};
}

bool HeadlessStreamNext()
{
    if (!Stream) return false;
    std::string line;
    int c;
    while ((c = std::getc(Stream)) != EOF && c != '\n') {
        if (line.size() == LongestLine) {
            Stream = nullptr;
            throw ScriptFault{"line " + std::to_string(StreamPlace.Number + 1) + " is longer than " +
                              std::to_string(LongestLine) + " bytes: a script has one short event a line"};
        }
        line.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(Stream)) {
        int saved = errno;
        Stream = nullptr;
        std::string where = StreamPlace.Number == 0 ? "" : " after line " + std::to_string(StreamPlace.Number);
        throw ScriptFault{"cannot be read" + where + ": " + std::strerror(saved)};
    }
    std::string error;
    if (!ParseLine(line, StreamPlace, &error)) {
        Stream = nullptr;
        throw ScriptFault{error};
    }
    if (c == EOF) Stream = nullptr;
    return Stream != nullptr;
}
