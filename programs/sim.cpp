// The simulator's run and report: snapshots as JSON, PNG pictures and raw frame buffers.
#include "sim.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../platform/dos.h"
#include "../platform/hosts/headless.h"
#include "../platform/machine.h"
#include "../platform/cp437.h"
#include "../platform/utf8.h"
#include "../platform/vga_render.h"
#include "../driver/driver.h"

namespace {

void AppendJsonString(std::string& out, const std::string& utf8)
{
    out.push_back('"');
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}

// Standard output is bytes; each byte outside ASCII shows as its code-page-437 glyph.
std::string Cp437ToUtf8(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else AppendUtf8(out, Cp437ToUnicode(c));
    }
    return out;
}

void AppendSnapshot(std::string& out, const HeadlessSnapshot& s)
{
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "{\"retraces\": %lld, \"mode\": %d, \"cursor\": {\"col\": %d, \"row\": %d, \"start\": %d, \"end\": %d}",
                  static_cast<long long>(s.Retraces), s.Mode, s.CursorCol, s.CursorRow, s.CursorStart, s.CursorEnd);
    out += buf;
    if (s.Mode == VideoModeText) {
        out += ", \"text\": [";
        for (int row = 0; row < TextRows; ++row) {
            std::string line;
            for (const TextCell& cell : s.Text[row]) AppendUtf8(line, Cp437ShownAs(cell.Char));
            if (row) out += ", ";
            AppendJsonString(out, line);
        }
        out += "], \"vram\": [";
        for (int row = 0; row < TextRows; ++row) {
            std::string hex;
            for (const TextCell& cell : s.Text[row]) {
                std::snprintf(buf, sizeof buf, "%02x%02x", cell.Char, cell.Attr);
                hex += buf;
            }
            if (row) out += ", ";
            AppendJsonString(out, hex);
        }
        out += "]";
    }
    out += "}";
}

uint32_t Crc(const uint8_t* data, std::size_t length, uint32_t crc = 0)
{
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(length)));
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc(out.data() + start, out.size() - start));
}

bool WritePng(const std::string& path, const uint32_t* rgb, int width, int height)
{
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            uint32_t p = rgb[y * width + x];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

// What the window would show: text mode as 720x400 dots; mode 13h as the VGA scans it out,
// every pixel doubled both ways to 640x400.
bool WriteSnapshotFiles(const std::string& dir, const HeadlessSnapshot& s)
{
    PcMachine view = Machine;
    std::memcpy(view.Text, s.Text, sizeof view.Text);
    std::memcpy(view.Palette, s.Palette, sizeof view.Palette);
    view.CursorCol = static_cast<uint8_t>(s.CursorCol - 1);
    view.CursorRow = static_cast<uint8_t>(s.CursorRow - 1);
    view.CursorStart = s.CursorStart;
    view.CursorEnd = s.CursorEnd;
    std::string base = dir + "/" + s.Name;
    if (s.Mode == VideoModeText) {
        std::vector<uint32_t> dots(TextDotsWide * TextDotsHigh);
        VgaRenderText(view, s.Retraces > 0 ? s.Retraces - 1 : 0, dots.data());
        return WritePng(base + ".png", dots.data(), TextDotsWide, TextDotsHigh);
    }
    std::vector<uint32_t> pixels(FrameBufferSize), doubled(4 * FrameBufferSize);
    VgaRenderGraphics(view, s.Frame, pixels.data());
    for (int y = 0; y < 2 * GraphicsHeight; ++y)
        for (int x = 0; x < 2 * GraphicsWidth; ++x) doubled[y * 2 * GraphicsWidth + x] = pixels[(y / 2) * GraphicsWidth + x / 2];
    if (!WritePng(base + ".png", doubled.data(), 2 * GraphicsWidth, 2 * GraphicsHeight)) return false;
    FILE* f = std::fopen((base + ".fb").c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(s.Frame, 1, sizeof s.Frame, f) == sizeof s.Frame;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int SimErrnoByName(const std::string& name)
{
    static const struct { const char* Name; int Value; } Names[] = {
        {"ENOENT", ENOENT}, {"ENOTDIR", ENOTDIR}, {"EMFILE", EMFILE}, {"ENFILE", ENFILE}, {"EACCES", EACCES},
        {"EPERM", EPERM}, {"EISDIR", EISDIR}, {"EBADF", EBADF}, {"EIO", EIO}, {"ENXIO", ENXIO},
        {"ENODEV", ENODEV}, {"ENOMEDIUM", ENOMEDIUM}, {"ETIMEDOUT", ETIMEDOUT}, {"ELOOP", ELOOP},
        {"EINVAL", EINVAL}, {"ESPIPE", ESPIPE}, {"ENOMEM", ENOMEM}, {"EAGAIN", EAGAIN}, {"ESTALE", ESTALE},
    };
    for (const auto& n : Names)
        if (name == n.Name) return n.Value;
    if (!name.empty() && name.size() < 6 && name.find_first_not_of("0123456789") == std::string::npos) return std::stoi(name);
    return -1;
}

void SimPowerOn()
{
    HeadlessReset();
    DosReset();
    MachineReset();
    DriverReset();
}

bool SimRun(const SimOptions& options, SimResult* result, std::string* error)
{
    SimPowerOn();
    if (options.ExpectedSize) ExpectedDataSize = *options.ExpectedSize;
    if (!HeadlessLoadScript(options.Script, error)) return false;
    DosFailFileOperation(options.FailOperation, options.FailErrno);

    ProgramEnded end{0, EndKind::Exit, false};
    try {
        HostStart();
        ProgramMain();
    } catch (const ProgramEnded& ended) {
        end = ended;
    }
    DosReset();
    HeadlessSnapshot final = HeadlessTakeSnapshot("final");

    result->ExitCode = end.ExitCode;
    result->End = end.Stalled ? "stalled"
                : end.Kind == EndKind::Break ? "break"
                : end.Kind == EndKind::RuntimeError ? "runtime_error"
                : "exit";
    std::string& r = result->Report;
    r = "{\"exit_code\": " + std::to_string(end.ExitCode) + ", \"end\": \"" + result->End + "\", \"stdout\": ";
    AppendJsonString(r, Cp437ToUtf8(HeadlessStdout()));
    r += ", \"keys_left\": " + std::to_string(HeadlessKeysLeft());
    r += ", \"retraces\": " + std::to_string(final.Retraces);
    r += ", \"final\": ";
    AppendSnapshot(r, final);
    r += ", \"snaps\": {";
    bool first = true;
    for (const HeadlessSnapshot& s : HeadlessSnapshots()) {
        if (!first) r += ", ";
        first = false;
        AppendJsonString(r, s.Name);
        r += ": ";
        AppendSnapshot(r, s);
    }
    r += "}}\n";

    if (!options.SnapDir.empty()) {
        for (const HeadlessSnapshot& s : HeadlessSnapshots())
            if (!WriteSnapshotFiles(options.SnapDir, s)) {
                *error = "cannot write the snapshot " + s.Name + " into " + options.SnapDir;
                return false;
            }
        if (!WriteSnapshotFiles(options.SnapDir, final)) {
            *error = "cannot write the final snapshot into " + options.SnapDir;
            return false;
        }
    }
    return true;
}
