// pelvan37-facts: writes the manual from its template, and the README with its tables, from the
// program's own tables of keys, options, settings and exit statuses (a build-time tool).
//   pelvan37-facts man TEMPLATE OUT   each line `.\" facts: NAME` replaced by that section
//   pelvan37-facts readme README      README on standard output, the table after each line
//                                     `<!-- facts: NAME -->` replaced by the program's
// Each section or table is to be marked once; a name marked twice, unknown or missing fails.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "facts_text.h"

namespace {

// The line's NAME after `lead`, when the line is the marker `lead NAME tail`.
bool Marker(const std::string& line, std::string_view lead, std::string_view tail, std::string* name)
{
    if (line.size() < lead.size() + tail.size() || line.compare(0, lead.size(), lead) != 0 || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
    *name = line.substr(lead.size(), line.size() - lead.size() - tail.size());
    return true;
}

int Fail(const std::string& why)
{
    std::cerr << "pelvan37-facts: " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "man" && argc == 4) || (mode == "readme" && argc == 3))) return Fail("usage: pelvan37-facts man TEMPLATE OUT | readme README");
    std::ifstream in(argv[2]);
    if (!in) return Fail(std::string("cannot read ") + argv[2]);
    std::ostringstream out;
    std::string line, name;
    int lineNumber = 0;
    bool skipping = false;  // the README's old table, after its marker
    std::map<std::string_view, int> marked;
    if (mode == "man")
        for (std::string_view section : ManualSections) marked[section] = 0;
    else
        for (std::string_view table : ReadmeTables) marked[table] = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (skipping && line.starts_with("|")) continue;
        skipping = false;
        std::string section;
        if (mode == "man" && Marker(line, ".\\\" facts: ", "", &name)) section = ManualSection(name);
        else if (mode == "readme" && Marker(line, "<!-- facts: ", " -->", &name)) {
            section = line + "\n" + ReadmeTable(name);
            skipping = true;
        } else {
            out << line << "\n";
            continue;
        }
        auto known = marked.find(name);
        if (known == marked.end() || known->second++ > 0)
            return Fail(std::string(argv[2]) + ":" + std::to_string(lineNumber) + ": " + (known == marked.end() ? "no facts named " : "marked twice: ") + name);
        out << section;
    }
    for (const auto& [part, times] : marked)
        if (times == 0) return Fail(std::string(argv[2]) + ": no line marks where the " + std::string(part) + " go");
    if (mode == "readme") {
        std::cout << out.str() << std::flush;
        return std::cout ? 0 : Fail("standard output");
    }
    std::ofstream file(argv[3]);
    file << out.str();
    file.close();
    return file ? 0 : Fail(std::string("cannot write ") + argv[3]);
}
