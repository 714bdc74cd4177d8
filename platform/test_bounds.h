// Waits of the hosts that the test suite may shorten, so that its runs do not sit them out: each
// is read from a PELVAN37_TEST_* variable, for tests alone, and never grows past its default.
#pragma once
#include <cstdint>
#include <cstdlib>

// The bound `variable` asks for, in milliseconds: a whole number from 1 up to `standard`, or
// `standard` itself when the variable is unset or holds anything else.
inline int64_t TestBoundMs(const char* variable, int64_t standard)
{
    const char* text = std::getenv(variable);
    if (text == nullptr || *text < '0' || *text > '9') return standard;
    char* end = nullptr;
    const long long ms = std::strtoll(text, &end, 10);
    return *end == '\0' && ms >= 1 && ms <= standard ? ms : standard;
}
