// The facts of facts.h and the help's keys, written out: as --help prints them, as the manual's
// sections in roff, and as the README's tables in Markdown.
#pragma once
#include <string>
#include <string_view>

// The whole --help text; `dataFolder` is the installed data folder, "" when unknown.
std::string UsageText(std::string_view version, std::string_view dataFolder);

// The manual's sections written from the tables, and a section in roff without its heading; ""
// for any other name.
constexpr std::string_view ManualSections[] = {"synopsis", "options", "keys", "environment", "exit-status"};
std::string ManualSection(std::string_view name);

// The README's tables, and a table in Markdown; "" for any other name.
constexpr std::string_view ReadmeTables[] = {"keys", "options", "settings", "exit-status"};
std::string ReadmeTable(std::string_view name);
