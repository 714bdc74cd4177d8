// The window host as a module of its own, loaded only when a window is used: what the program
// hands it (a view of the emulated PC it shows) and what it hands back (its table of host
// functions, platform/host.h).
#pragma once
#include <cstdint>

#include "../../platform/host.h"
#include "../../platform/machine.h"
#include "../../platform/cp437.h"
#include "../../platform/pc_keys.h"
#include "../../platform/retrace_steps.h"
#include "../../platform/screen_copy.h"
#include "../../platform/vga_render.h"

constexpr uint32_t WindowModuleVersion = 8;
constexpr char WindowModuleFile[] = "pelvan37-window.so";
constexpr char WindowModuleEntry[] = "Pelvan37WindowHost";

// The PC as the window sees it: read only, never written by the module.
struct WindowPc {
    uint32_t Version;
    uint32_t MachineSize;  // sizeof(PcMachine) as the program was built
    const PcMachine* Machine;
    const uint8_t* FrameBuffer;
    const RetraceSteps* Steps;  // the banners' steps, for the figures at exit
    bool (*ScreenMatches)(const ScreenCopy& copy);
    void (*ScreenTake)(ScreenCopy& copy);
    void (*RenderTextRows)(const PcMachine& machine, int64_t frame, int firstRow, int rowCount, uint32_t* dots, const uint32_t* colours);
    void (*RenderGraphicsRows)(const PcMachine& machine, const uint8_t* frameBuffer, int firstRow, int rowCount, uint32_t* pixels);
    bool (*BlinkShows)(const PcMachine& machine);
    // The PC keyboard's tables and the code page, for keys pressed and text typed.
    PcPress (*KeyPress)(uint16_t usage, char letter, bool ctrl, bool alt, bool shift, bool numLock, HostEvent* key);
    uint8_t (*ScanOfUsage)(uint16_t usage);
    bool (*Cp437FromUnicode)(uint32_t scalar, uint8_t* code);
    // The text a selection copies, as the screen shows it (AppendCp437Utf8).
    void (*AppendCp437Utf8)(std::string& out, const uint8_t* codes, std::size_t count, Cp437As as);
};

constexpr char WindowModuleAlert[] = "Pelvan37WindowAlert";

// The module's exported functions. The entry: null when `pc` comes from a program of another
// build. The alert: a box of its own on the display, titled and holding the text, once the
// window is gone (for a run without a terminal); returns when the box is closed, false when
// none could be shown.
extern "C" {
using WindowModuleEntryFunction = const HostFunctions* (*)(const WindowPc* pc);
[[gnu::visibility("default")]] const HostFunctions* Pelvan37WindowHost(const WindowPc* pc);
using WindowModuleAlertFunction = bool (*)(const char* title, const char* text);
[[gnu::visibility("default")]] bool Pelvan37WindowAlert(const char* title, const char* text);
}

// The program's side of the view: its own machine and the platform's functions over it.
inline WindowPc WindowPcOfProgram()
{
    return {WindowModuleVersion, sizeof(PcMachine), &Machine, FrameBuffer, &PcRetraceSteps, ScreenCopyMatches, ScreenCopyTake, VgaRenderTextRows,
            VgaRenderGraphicsRows, VgaBlinkShows, PcKeyPress, PcScanOfUsage, Cp437FromUnicode, AppendCp437Utf8};
}
