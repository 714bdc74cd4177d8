// page-protocol: writes the page's table of the numbers its scripts and the module pass each
// other, from their homes in the program (a build-time tool). The page's scripts name them
// (Phase.Pager) and write none: assemble.py puts each number in place of its name.
//   page-protocol OUT   OUT as JSON: {"Group": {"Name": number, ...}, ...}
#include <fstream>
#include <iostream>
#include <vector>

#include "../aids/go_to.h"
#include "../hosts/web/web.h"
#include "../pager/pager.h"
#include "../platform/host.h"
#include "../platform/machine.h"
#include "page_aids.h"

namespace {

struct Entry {
    const char* Name;
    int Value;
};
struct Group {
    const char* Name;
    std::vector<Entry> Entries;
};

template <typename T>
constexpr Entry Of(const char* name, T value)
{
    return {name, static_cast<int>(value)};
}

// The groups and their names as the page's scripts write them; each value of these enums stands
// here (one added to an enum is added here too).
const Group Groups[] = {
    {"PcScreen", {Of("Columns", TextColumns), Of("Rows", TextRows), Of("PageRows", PageRows), Of("LineColumns", LineColumns),
                  Of("GraphicsWidth", GraphicsWidth), Of("TextMode", VideoModeText), Of("GraphicsMode", VideoModeGraphics)}},
    {"Phase", {Of("Starting", ProgramPhase::Starting), Of("Title", ProgramPhase::Title), Of("Failure", ProgramPhase::Failure),
               Of("Refusal", ProgramPhase::Refusal), Of("Pager", ProgramPhase::Pager), Of("Farewell", ProgramPhase::Farewell),
               Of("Ending", ProgramPhase::Ending)}},
    {"EndKind", {Of("Exit", EndKind::Exit), Of("RuntimeError", EndKind::RuntimeError), Of("Break", EndKind::Break)}},
    {"Modifier", {Of("Ctrl", WebCtrl), Of("Alt", WebAlt), Of("Shift", WebShift), Of("NumLock", WebNumLock), Of("Meta", WebMeta)}},
    {"Wake", {Of("UntilWoken", WebWaitUntilWoken), Of("AtDeadline", WebWokeAtDeadline), Of("ByInput", WebWokeByInput)}},
    {"KeyAnswer", {Of("NotTaken", WebKeyNotTaken), Of("Given", WebKeyGiven), Of("FullScreen", WebKeyFullScreen)}},
    {"GoTo", {Of("Line", GoToKind::Line), Of("Article", GoToKind::Article)}},
    {"Found", {Of("Wrapped", WebFoundWrapped), Of("Row", WebFoundRow), Of("Column", WebFoundColumn), Of("Length", WebFoundLength),
               Of("FieldMask", WebFoundFieldMask)}},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: page-protocol OUT\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    const char* groupComma = "{\n";
    for (const Group& group : Groups) {
        out << groupComma << "  \"" << group.Name << "\": {";
        const char* comma = "";
        for (const Entry& entry : group.Entries) {
            out << comma << "\"" << entry.Name << "\": " << entry.Value;
            comma = ", ";
        }
        out << "}";
        groupComma = ",\n";
    }
    out << "\n}\n";
    out.close();
    if (!out) {
        std::cerr << "page-protocol: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
