// The terminal host's frames as bytes, from a headless run: every picture the program presents
// is composed and encoded as the terminal host does it (mode 13h's cells from the pixels that
// moved), and each frame's bytes are written to OUT, a 4-byte length before each. Built from
// two trees, the files tell whether a change of the composer or the encoder changed a byte.
// usage: terminal_streams DATAFOLDER SCRIPT OUT [truecolor|256|blocks] [COLSxROWS]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "../driver/driver.h"
#include "../hosts/headless/headless.h"
#include "../hosts/terminal/terminal.h"
#include "../platform/dos.h"
#include "../platform/machine.h"
#include "../programs/sim.h"

namespace {

TerminalCaps Caps;
TerminalView View;
TerminalPicture Picture;
uint8_t LastFrame[FrameBufferSize];
uint8_t LastPalette[256][3];
uint8_t LastMode = 0xFF;
std::FILE* Out;
long Frames = 0, Bytes = 0;

void Record()
{
    bool cellsOnly = LastMode == VideoModeGraphics && Machine.VideoMode == VideoModeGraphics &&
                     std::memcmp(LastPalette, Machine.Palette, sizeof LastPalette) == 0;
    TerminalCompose(Machine, FrameBuffer, Caps, &Picture, cellsOnly ? LastFrame : nullptr);
    std::memcpy(LastFrame, FrameBuffer, sizeof LastFrame);
    std::memcpy(LastPalette, Machine.Palette, sizeof LastPalette);
    LastMode = Machine.VideoMode;
    std::string bytes;
    TerminalEncodeFrame(Picture, Caps, &View, &bytes);
    if (bytes.empty()) return;
    uint32_t length = static_cast<uint32_t>(bytes.size());
    std::fwrite(&length, sizeof length, 1, Out);
    std::fwrite(bytes.data(), 1, bytes.size(), Out);
    ++Frames;
    Bytes += length;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: terminal_streams DATAFOLDER SCRIPT OUT [truecolor|256|blocks] [COLSxROWS]\n");
        return 2;
    }
    std::string colours = argc > 4 ? argv[4] : "truecolor";
    Caps = TerminalCapsFrom("xterm-256color", colours == "truecolor" ? "truecolor" : "", colours == "blocks" ? "1" : nullptr);
    int cols = 80, rows = 25;
    if (argc > 5) std::sscanf(argv[5], "%dx%d", &cols, &rows);
    TerminalViewReset(&View, cols, rows);
    std::ifstream in(argv[2]);
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Out = std::fopen(argv[3], "wb");
    if (!Out) return 1;
    SimPowerOn();
    DosSetDataFolder(argv[1]);
    std::string why;
    if (!HeadlessLoadScript(script, &why)) {
        std::fprintf(stderr, "terminal_streams: %s\n", why.c_str());
        return 1;
    }
    // The headless host's table with a present that draws as the terminal would.
    static HostFunctions host = HeadlessHost;
    host.Present = Record;
    HostBind(host);
    int exitCode = 0;
    try {
        HostStart();
        ProgramMain();
    } catch (const ProgramEnded& ended) {
        exitCode = ended.ExitCode;
    }
    std::fclose(Out);
    std::printf("%ld frames, %ld bytes, exit %d\n", Frames, Bytes, exitCode);
    return 0;
}
