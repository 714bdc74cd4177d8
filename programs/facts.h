// What pelvan37 tells its users of its options, settings and exit statuses, one table each,
// beside the keys of its help (hosts/aids/help.h): --help, the manual and the README are written
// from these, each in its own form (facts_text.h).
#pragma once
#include <cstdint>
#include <span>

// Texts mark `literal` words (bold in the manual) and *placeholder* words (italic); a sentence a
// line. Does reads as what --help and the README say; the manual adds More.
enum class OptionForm : uint8_t {
    Place,   // goes to a place once the title has ended; one of them at a time
    Adds,    // taken beside a place
    Answers  // answers before any host starts, and ends
};
struct OptionFact {
    const char* Name;      // "--line"
    const char* Alias;     // "-h", or ""
    const char* Argument;  // "N", or ""
    OptionForm Form;
    const char* Does;
    const char* More;
};
struct SettingFact {
    const char* Name;    // the environment variable
    const char* Values;  // its values, `|` between choices, *FILE* for a placeholder
    const char* Does;
    const char* More;
};
struct ExitFact {
    const char* Status;  // "0", "128+*N*"; "other" for the run-time errors below
    const char* When;
    const char* More;
    bool RunTimeErrors;  // the row the DOS error numbers below belong to
};
struct DosErrorFact {
    uint16_t Number;    // as the exit status
    const char* Means;  // DOS's own words
    const char* More;   // the manual's addition, or ""
};

std::span<const OptionFact> OptionFacts();
// What becomes of every other argument: Does then More, as for an option.
extern const OptionFact OtherArguments;
std::span<const SettingFact> SettingFacts();
std::span<const ExitFact> ExitFacts();
std::span<const DosErrorFact> DosErrorFacts();
