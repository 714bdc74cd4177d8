// The picture a host has on its display: a copy of the screen it drew and the blink phase it
// drew it in, so that the same picture is never drawn twice and a sleep wakes for a blink edge.
#pragma once
#include <cstdint>

#include "../../platform/machine.h"
#include "../../platform/screen_copy.h"

// The PC as a host reads it: its machine and the platform's functions over it (the window
// module is handed them by the program; the page calls the platform's own).
struct HostPcView {
    const PcMachine* Machine;
    bool (*ScreenMatches)(const ScreenCopy& copy);
    void (*ScreenTake)(ScreenCopy& copy);
    bool (*BlinkShows)(const PcMachine& machine);
};

class HostShownPicture {
public:
    void Bind(const HostPcView& pc) { Pc = pc; }
    // Whether the PC at `ns` shows other than the picture drawn last: its screen, or its blink
    // phase where the picture depends on it.
    bool Changed(int64_t ns) const;
    // The PC as it is now was drawn as retrace `frame` shows it.
    void Drawn(int64_t frame);
    void Forget() { Copy.Valid = false; }  // the display lost the picture: the next drawing is whole
    // The earlier of `wake` and the next blink edge after `ns`, where the picture depends on it.
    int64_t NextWake(int64_t ns, int64_t wake) const;
    bool BlinkMatters() const { return Pc.BlinkShows(*Pc.Machine); }
    // The phase of both blink counters it was drawn in (0: cursor and blinking characters on).
    int BlinkPhase() const { return ShownBlinkPhase; }
    const ScreenCopy& Screen() const { return Copy; }

private:
    HostPcView Pc{};
    ScreenCopy Copy{};
    int ShownBlinkPhase = 0;
};
