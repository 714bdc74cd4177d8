// The headless host's script: verbs, key names, comments, times, and the faults it refuses.
#include <gtest/gtest.h>

#include <string>

#include "../hosts/headless/headless.h"
#include "../platform/console.h"
#include "../platform/cp437.h"
#include "../platform/machine.h"
#include "../platform/utf8.h"

namespace {

struct Key {
    int64_t At;
    uint8_t Char, Scan;
};

// Loads a script and reads its keys back through the keyboard, waiting for each.
std::vector<Key> KeysOf(const std::string& script)
{
    HeadlessReset();
    MachineReset();
    std::string error;
    EXPECT_TRUE(HeadlessLoadScript(script, &error)) << error;
    std::vector<Key> keys;
    try {
        for (;;) {
            uint8_t c = NextKey();
            uint8_t scan = c == 0 ? NextKey() : 0;
            keys.push_back({HostNow(), c, scan});
        }
    } catch (const ProgramEnded& end) {
        EXPECT_TRUE(end.Stalled);  // no more keys: the stall guard ends the wait
    }
    return keys;
}

TEST(Script, VerbsKeysAndTimes)
{
    auto keys = KeysOf(
        "# a comment line\n"
        "key Esc\n"
        "frames 2   # two retrace periods\n"
        "key up\n"  // names are read without regard to case
        "ms 5\n"
        "key 'a'\n"
        "key '#'\n"
        "key 'é'\n"
        "key 130\n"
        "key F11\n"
        "key shifttab\n"
        "\n"
        "frames 99999999\n"
        "key Enter\n");
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys[0].Char, 27);
    EXPECT_EQ(keys[0].At, 0);
    EXPECT_EQ(keys[1].Scan, 72);
    EXPECT_EQ(keys[1].At, 2000000000000LL / 70086);
    EXPECT_EQ(keys[2].Char, 'a');
    EXPECT_EQ(keys[2].At, 2000000000000LL / 70086 + 5000000);
    EXPECT_EQ(keys[3].Char, '#');
    EXPECT_EQ(keys[4].Char, 130);
    EXPECT_EQ(keys[5].Char, 130);
    EXPECT_EQ(keys[6].Scan, 133);
    EXPECT_EQ(keys[7].Char, 0);
    EXPECT_EQ(keys[7].Scan, 15);  // as the hosts give Shift+Tab
    // 99,999,999 frames of 10^12/70086 ns each, without overflow.
    EXPECT_EQ(keys[8].At - keys[7].At, 99999999LL / 70086 * 1000000000000LL + 99999999LL % 70086 * 1000000000000LL / 70086);
}

// The script types every character code page 437 shows, as the hosts do: U+00A0 is FFh.
TEST(Script, EveryGlyphOfTheCodePageIsAKey)
{
    std::string script;
    for (int code = 1; code < 256; ++code) {
        std::string glyph;
        AppendUtf8(glyph, Cp437ToUnicode(static_cast<uint8_t>(code)));
        script += "key '" + glyph + "'\n";
    }
    auto keys = KeysOf(script);
    ASSERT_EQ(keys.size(), 255u);
    for (int code = 1; code < 256; ++code) EXPECT_EQ(keys[code - 1].Char, code) << code;
    EXPECT_EQ(KeysOf("key '\xC2\xA0'\nkey '\xE2\x8C\x82'\n")[0].Char, 0xFF);
}

TEST(Script, FaultsNameTheirLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"key Esc\njump 3\n", "line 2: unknown verb 'jump'"},
        {"key Space\n", "line 1: unknown key 'Space'"},
        {"key 256\n", "line 1: unknown key '256'"},
        {"key 'ab'\n", "line 1: unknown key ''ab''"},
        {"key '€'\n", "line 1: unknown key ''€''"},  // not in code page 437
        {"key '\xC3('\n", "line 1: unknown key ''\xC3(''"},  // not UTF-8
        {"key '\xC1\xA1'\n", "line 1: unknown key ''\xC1\xA1''"},  // 'a' written overlong
        {"key F13\n", "line 1: unknown key 'F13'"},
        {"frames -1\n", "line 1: frames takes a count"},
        {"ms\n", "line 1: ms takes a count"},
        {"frames 100000001\n", "line 1: frames takes a count"},
        {"break now\n", "line 1: break takes nothing"},
        {"snap ../x\n", "line 1: snap takes a name of letters, digits, '-', '_' and '.'"},
        {"snap\n", "line 1: snap takes a name of letters, digits, '-', '_' and '.'"},
    };
    for (auto [script, why] : cases) {
        HeadlessReset();
        std::string error;
        EXPECT_FALSE(HeadlessLoadScript(script, &error)) << script;
        EXPECT_EQ(error, why);
    }
    std::string longScript;
    for (int i = 0; i < 60; ++i) longScript += "frames 100000000\n";
    std::string error;
    HeadlessReset();
    EXPECT_FALSE(HeadlessLoadScript(longScript, &error));
    EXPECT_EQ(error, "line 51: the script runs longer than two years");
}

TEST(Script, SnapshotsAreTakenWhenTheClockReachesThem)
{
    HeadlessReset();
    MachineReset();
    std::string error;
    ASSERT_TRUE(HeadlessLoadScript("ms 10\nsnap early\nms 10\nsnap late\n", &error));
    WaitMilliseconds(15);
    ASSERT_EQ(HeadlessSnapshots().size(), 1u);
    EXPECT_EQ(HeadlessSnapshots()[0].Name, "early");
    WaitMilliseconds(10);
    ASSERT_EQ(HeadlessSnapshots().size(), 2u);
}

// The simulator's pictures are drawn from the frame a snapshot records: the one the VGA scans
// out then, as the window and the page draw it, so the cursor goes out with retrace 16 here too.
TEST(Snapshot, RecordsTheFrameOnEachSideOfARetrace)
{
    HeadlessReset();
    MachineReset();
    HeadlessAddSnap(RetraceStartNs(16) - 1, "before");
    HeadlessAddSnap(RetraceStartNs(16), "after");
    HostSleepUntil(RetraceStartNs(16) - 1);
    HostSleepUntil(RetraceStartNs(17));
    ASSERT_EQ(HeadlessSnapshots().size(), 2u);
    EXPECT_EQ(HeadlessSnapshots()[0].ShownFrame, 15);
    EXPECT_EQ(HeadlessSnapshots()[1].ShownFrame, 16);
    EXPECT_EQ(HeadlessSnapshots()[1].Retraces, 17);  // retraces 0-16 have started
}

}  // namespace
