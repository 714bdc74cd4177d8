// The simulator's run and report: snapshots as JSON with their pictures' digests, PNG pictures
// and raw frame buffers.
#include "sim.h"

#include <nettle/sha2.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "../platform/dos.h"
#include "../hosts/headless/headless.h"
#include "../platform/machine.h"
#include "../platform/cp437.h"
#include "../platform/utf8.h"
#include "../platform/vga_render.h"
#include "../driver/driver.h"
#include "start_report.h"
#include "../pager/pager.h"
#include "../runtime/failure.h"
#include "../runtime/said.h"

namespace {

using Json = nlohmann::ordered_json;  // members in the order they are added

// The report's layout, kept as it always was: one line, ", " between members and elements,
// ": " after a name. nlohmann-json builds the values and writes each string and number.
void AppendJson(std::string& out, const Json& value)
{
    if (value.is_object()) {
        out.push_back('{');
        bool first = true;
        for (const auto& [name, member] : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += Json(name).dump();
            out += ": ";
            AppendJson(out, member);
        }
        out.push_back('}');
    } else if (value.is_array()) {
        out.push_back('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ", ";
            AppendJson(out, value[i]);
        }
        out.push_back(']');
    } else {
        out += value.dump();
    }
}

// Standard output is bytes; each byte outside ASCII shows as its code-page-437 glyph.
std::string Cp437ToUtf8(const std::string& bytes)
{
    return Cp437Utf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), Cp437As::Written);
}

// What the window would show, as 8-bit RGB bytes a row after another: text mode as 720x400
// dots; mode 13h as the VGA scans it out, every pixel doubled both ways to 640x400.
struct Picture {
    int Width, Height;
    std::vector<uint8_t> Rgb;
};

Picture PictureOf(const HeadlessSnapshot& s)
{
    PcMachine view = Machine;
    std::memcpy(view.Text, s.Text, sizeof view.Text);
    std::memcpy(view.Palette, s.Palette, sizeof view.Palette);
    view.CursorCol = static_cast<uint8_t>(s.CursorCol - 1);
    view.CursorRow = static_cast<uint8_t>(s.CursorRow - 1);
    view.CursorStart = s.CursorStart;
    view.CursorEnd = s.CursorEnd;
    Picture picture;
    std::vector<uint32_t> dots;
    if (s.Mode == VideoModeText) {
        picture.Width = TextDotsWide;
        picture.Height = TextDotsHigh;
        dots.resize(TextDotsWide * TextDotsHigh);
        VgaRenderText(view, s.ShownFrame, dots.data());
    } else {
        picture.Width = 2 * GraphicsWidth;
        picture.Height = 2 * GraphicsHeight;
        std::vector<uint32_t> pixels(FrameBufferSize);
        VgaRenderGraphics(view, s.Frame, pixels.data());
        dots.resize(4 * FrameBufferSize);
        for (int y = 0; y < 2 * GraphicsHeight; ++y)
            for (int x = 0; x < 2 * GraphicsWidth; ++x) dots[y * 2 * GraphicsWidth + x] = pixels[(y / 2) * GraphicsWidth + x / 2];
    }
    picture.Rgb.reserve(dots.size() * 3);
    for (uint32_t rgb : dots) {
        picture.Rgb.push_back(static_cast<uint8_t>(rgb >> 16));
        picture.Rgb.push_back(static_cast<uint8_t>(rgb >> 8));
        picture.Rgb.push_back(static_cast<uint8_t>(rgb));
    }
    return picture;
}

// The SHA-256 of a picture's RGB bytes, in hex: what its PNG file's pixels hash to.
std::string PictureDigest(const Picture& picture)
{
    sha256_ctx hash;
    sha256_init(&hash);
    sha256_update(&hash, picture.Rgb.size(), picture.Rgb.data());
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&hash, sizeof digest, digest);
    std::string hex;
    for (uint8_t byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

Json SnapshotJson(const HeadlessSnapshot& s, bool pictureDigest)
{
    Json snapshot = {{"retraces", s.Retraces},
                     {"mode", s.Mode},
                     {"cursor",
                      {{"col", s.CursorCol}, {"row", s.CursorRow}, {"start", s.CursorStart}, {"end", s.CursorEnd}}}};
    if (s.Mode == VideoModeText) {
        Json text = Json::array(), vram = Json::array();
        for (int row = 0; row < TextRows; ++row) {
            std::string line, hex;
            uint8_t codes[TextColumns];
            for (int col = 0; col < TextColumns; ++col) codes[col] = s.Text[row][col].Char;
            AppendCp437Utf8(line, codes, TextColumns);
            for (const TextCell& cell : s.Text[row]) {
                char pair[5];
                std::snprintf(pair, sizeof pair, "%02x%02x", cell.Char, cell.Attr);
                hex += pair;
            }
            text.push_back(line);
            vram.push_back(hex);
        }
        snapshot["text"] = text;
        snapshot["vram"] = vram;
    }
    if (pictureDigest) snapshot["picture"] = PictureDigest(PictureOf(s));
    return snapshot;
}

// A picture as an 8-bit RGB PNG file.
bool WritePng(const std::string& path, const Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width);
    image.height = static_cast<png_uint_32>(picture.Height);
    image.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, picture.Rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// The picture as a PNG file and, in mode 13h, the raw frame buffer beside it.
bool WriteSnapshotFiles(const std::string& dir, const HeadlessSnapshot& s)
{
    std::string base = dir + "/" + s.Name;
    if (!WritePng(base + ".png", PictureOf(s))) return false;
    if (s.Mode == VideoModeText) return true;
    FILE* f = std::fopen((base + ".fb").c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(s.Frame, 1, sizeof s.Frame, f) == sizeof s.Frame;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int SimErrnoByName(const std::string& name)
{
    for (const DosErrnoRow& row : DosErrnoTable())
        if (name == row.Name) return row.OsError;
    if (!name.empty() && name.size() < 6 && name.find_first_not_of("0123456789") == std::string::npos) return std::stoi(name);
    return -1;
}

void SimPowerOn()
{
    HeadlessReset();
    DosReset();
    MachineReset();
    RuntimeReset();
    PagerReset();
    DriverReset();
}

bool SimRun(const SimOptions& options, SimResult* result, std::string* error)
{
    SimPowerOn();
    if (options.ExpectedSize) ExpectedDataSize = *options.ExpectedSize;
    if (!options.DataFolder.empty()) DosSetDataFolder(options.DataFolder.c_str());
    // The script's words in the line (an unknown verb or key as it was written) made printable
    // and cut short: a script may hold any bytes.
    auto scriptFault = [&](const std::string& why) {
        std::string said = Quoted(why, 0, 160);
        *error = options.ScriptName.empty() ? said : options.ScriptName + ": " + said;
        return false;
    };
    std::string why;
    if (options.ScriptStream)
        HeadlessStreamScript(options.ScriptStream);
    else if (!HeadlessLoadScript(options.Script, &why))
        return scriptFault(why);
    DosFailFileOperation(options.FailOperation, options.FailErrno);

    ProgramEnded end{0, EndKind::Exit, false};
    try {
        HostStart();
        ProgramMain();
    } catch (const ProgramEnded& ended) {
        end = ended;
    } catch (const ScriptFault& fault) {
        DosReset();
        return scriptFault(fault.Why);
    }
    result->FailureReason = StartFailureReason();  // before the reset forgets the search
    result->RuntimeErrorReason = RuntimeErrorReason();
    DosReset();
    HeadlessSnapshot final = HeadlessTakeSnapshot("final");

    result->ExitCode = end.ExitCode;
    result->End = end.Stalled ? "stalled"
                : end.Kind == EndKind::Break ? "break"
                : end.Kind == EndKind::RuntimeError ? "runtime_error"
                : "exit";
    Json head = {{"exit_code", end.ExitCode},
                 {"end", result->End},
                 {"stdout", Cp437ToUtf8(HeadlessStdout())},
                 {"failure_reason", result->FailureReason},
                 {"keys_left", HeadlessKeysLeft()},
                 {"retraces", final.Retraces},
                 {"final", SnapshotJson(final, options.PictureDigests)}};
    std::string& r = result->Report;
    r.clear();
    AppendJson(r, head);
    r.pop_back();  // the snapshots follow inside the same object
    // In the script's order under the script's names, a name given twice included.
    r += ", \"snaps\": {";
    bool first = true;
    for (const HeadlessSnapshot& s : HeadlessSnapshots()) {
        if (!first) r += ", ";
        first = false;
        AppendJson(r, s.Name);
        r += ": ";
        AppendJson(r, SnapshotJson(s, options.PictureDigests));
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
