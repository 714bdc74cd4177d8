// The host core every host shares: the frame a VGA scans out at a moment and its blink phase,
// the picture a host shows, the input queue with its arrival count and the wheel's cap, the
// banner's steps, the clock.
#include <gtest/gtest.h>

#include "../hosts/core/clock.h"
#include "../hosts/core/graphics_change.h"
#include "../hosts/core/input.h"
#include "../hosts/core/shown_picture.h"
#include "../platform/machine.h"
#include "../platform/pc_keys.h"
#include "../platform/retrace_steps.h"
#include "../platform/vga_render.h"
#include "../platform/video.h"

namespace {

constexpr int64_t Ms = 1000000;

TEST(FrameRule, FrameKFollowsRetraceK)
{
    struct Case {
        int64_t Ns, Frame;
    };
    for (Case c : {Case{0, 0}, Case{FirstRetraceNs - 1, 0}, Case{FirstRetraceNs, 0}, Case{RetraceStartNs(1) - 1, 0},
                   Case{RetraceStartNs(1), 1}, Case{RetraceStartNs(15) + RetraceLengthNs, 15}, Case{RetraceStartNs(16) - 1, 15},
                   Case{RetraceStartNs(16), 16}, Case{RetraceStartNs(70086) - 1, 70085}, Case{RetraceStartNs(70086), 70086}})
        EXPECT_EQ(VgaFrameAt(c.Ns), c.Frame) << "at " << c.Ns << " ns";
}

TEST(FrameRule, CursorBlinksEveryEighthFrameAndCharactersEverySixteenth)
{
    // The cursor: on for frames 0-7, off for 8-15; blinking characters: on 0-15, off 16-31.
    // Each goes out as its retrace starts, not before.
    struct Case {
        int64_t Frame;
        bool Cursor, Characters;
        int Phase;
    };
    for (Case c : {Case{0, true, true, 0}, Case{7, true, true, 0}, Case{8, false, true, 1}, Case{15, false, true, 1},
                   Case{16, true, false, 2}, Case{24, false, false, 3}, Case{31, false, false, 3}, Case{32, true, true, 0}}) {
        EXPECT_EQ(VgaCursorOn(VgaFrameAt(RetraceStartNs(c.Frame))), c.Cursor) << "frame " << c.Frame;
        EXPECT_EQ(VgaCharactersOn(VgaFrameAt(RetraceStartNs(c.Frame))), c.Characters) << "frame " << c.Frame;
        EXPECT_EQ(VgaBlinkPhase(c.Frame), c.Phase) << "frame " << c.Frame;
    }
    EXPECT_TRUE(VgaCursorOn(VgaFrameAt(RetraceStartNs(8) - 1)));
    EXPECT_TRUE(VgaCharactersOn(VgaFrameAt(RetraceStartNs(16) - 1)));
    // A host sleeping for the next edge of either wakes exactly on it, from anywhere in a phase.
    for (int64_t ns : {int64_t(0), RetraceStartNs(3), RetraceStartNs(8) - 1})
        EXPECT_EQ(VgaNextBlinkEdgeNs(ns), RetraceStartNs(8)) << "from " << ns;
    EXPECT_EQ(VgaNextBlinkEdgeNs(RetraceStartNs(8)), RetraceStartNs(16));
    EXPECT_EQ(VgaNextBlinkEdgeNs(RetraceStartNs(16)), RetraceStartNs(24));
}

TEST(FrameRule, OnlyTextWithACursorOrBlinkingCellsDependsOnThePhase)
{
    PcMachine machine = {};
    machine.VideoMode = VideoModeText;
    machine.CursorStart = 0x20;  // hidden
    EXPECT_FALSE(VgaBlinkShows(machine));
    machine.Text[24][79].Attr = 0x87;
    EXPECT_TRUE(VgaBlinkShows(machine));
    machine.Text[24][79].Attr = 0x07;
    machine.CursorStart = 0x06;
    machine.CursorEnd = 0x07;
    EXPECT_TRUE(VgaBlinkShows(machine));
    machine.VideoMode = VideoModeGraphics;
    EXPECT_FALSE(VgaBlinkShows(machine));
}

TEST(ShownPicture, ChangedByTheScreenAndByTheBlinkPhaseOnlyWhereItShows)
{
    MachineReset();
    HostShownPicture shown;
    shown.Bind({&Machine, ScreenCopyMatches, ScreenCopyTake, VgaBlinkShows});
    EXPECT_TRUE(shown.Changed(0));  // nothing drawn yet
    ShowCursor();
    shown.Drawn(VgaFrameAt(RetraceStartNs(3)));
    EXPECT_FALSE(shown.Changed(RetraceStartNs(7)));
    EXPECT_TRUE(shown.Changed(RetraceStartNs(8)));  // the cursor went out
    EXPECT_EQ(shown.NextWake(RetraceStartNs(3), HostForever), RetraceStartNs(8));
    EXPECT_EQ(shown.NextWake(RetraceStartNs(3), RetraceStartNs(5)), RetraceStartNs(5));
    HideCursor();
    shown.Drawn(VgaFrameAt(RetraceStartNs(3)));
    EXPECT_FALSE(shown.Changed(RetraceStartNs(16)));  // nothing blinks: the phase is no change
    EXPECT_EQ(shown.NextWake(RetraceStartNs(3), HostForever), HostForever);
    Machine.Text[4][7].Char = 'x';
    EXPECT_TRUE(shown.Changed(RetraceStartNs(3)));
    shown.Drawn(VgaFrameAt(RetraceStartNs(20)));
    EXPECT_FALSE(shown.Changed(RetraceStartNs(20)));
    EXPECT_EQ(shown.BlinkPhase(), 2);  // frame 20: the cursor's third eighth, characters off
    shown.Forget();
    EXPECT_TRUE(shown.Changed(RetraceStartNs(20)));
}

// One pixel moved at each place: the rows, the 4-pixel blocks and the rectangle around them.
TEST(GraphicsChange, RowsBlocksAndTheRectangleAroundThem)
{
    static uint8_t before[FrameBufferSize], now[FrameBufferSize];
    HostGraphicsChange change;
    HostGraphicsCompare(now, before, &change);
    EXPECT_FALSE(change.Any());
    EXPECT_FALSE(change.Within(0, GraphicsHeight, 0, HostChangeBlocks));
    now[7 * GraphicsWidth + 5] = 1;      // block 1 of row 7
    now[150 * GraphicsWidth + 319] = 9;  // the last block of row 150
    HostGraphicsCompare(now, before, &change);
    ASSERT_TRUE(change.Any());
    EXPECT_EQ(change.Left, 4);
    EXPECT_EQ(change.Right, GraphicsWidth - 1);
    EXPECT_EQ(change.Top, 7);
    EXPECT_EQ(change.Bottom, 150);
    EXPECT_TRUE(change.Row[7] && change.Row[150]);
    EXPECT_FALSE(change.Row[8]);
    EXPECT_TRUE(change.Block(7, 1));
    EXPECT_FALSE(change.Block(7, 0) || change.Block(7, 2) || change.Block(8, 1));
    EXPECT_TRUE(change.Within(0, 8, 1, 1));   // the cell at column 1 of the first band
    EXPECT_FALSE(change.Within(0, 8, 2, 78));
    EXPECT_FALSE(change.Within(8, 142, 0, HostChangeBlocks));
    EXPECT_TRUE(change.Within(150, 1, HostChangeBlocks - 1, 1));
    uint64_t band[2];
    change.Union(0, 8, band);
    EXPECT_EQ(band[0], 2u);
    EXPECT_EQ(band[1], 0u);
    // Blocks 63 and 64 lie on either side of the pair's two words.
    now[7 * GraphicsWidth + 5] = 0;
    now[7 * GraphicsWidth + 63 * 4 + 3] = 1;
    now[8 * GraphicsWidth + 64 * 4] = 1;
    HostGraphicsCompare(now, before, &change);
    EXPECT_EQ(change.Left, 63 * 4);
    EXPECT_TRUE(change.Block(7, 63) && change.Block(8, 64));
    EXPECT_FALSE(change.Block(7, 64) || change.Block(8, 63));
    EXPECT_TRUE(change.Within(7, 1, 60, 4) && change.Within(8, 1, 64, 4));
    EXPECT_FALSE(change.Within(7, 1, 64, 16) || change.Within(8, 1, 0, 64));
    change.Union(0, 8, band);
    EXPECT_EQ(band[0], uint64_t(1) << 63);
    EXPECT_EQ(band[1], 0u);
    change.Union(7, 2, band);
    EXPECT_EQ(band[1], 1u);
}

HostEvent Key(uint8_t c) { return {HostEventKind::Key, c, 0}; }

TEST(InputQueue, BreakDropsWaitingKeysAndEveryDeliveryCounts)
{
    HostInputQueue queue;
    queue.Deliver(Key('a'));
    queue.Deliver(Key('b'));
    EXPECT_FALSE(queue.BreakWaiting());
    queue.Deliver({HostEventKind::Break, 0, 0});
    queue.Deliver(Key('c'));
    EXPECT_EQ(queue.Arrivals(), 4u);
    EXPECT_TRUE(queue.BreakWaiting());
    HostEvent e;
    ASSERT_TRUE(queue.Poll(&e));
    EXPECT_EQ(e.Kind, HostEventKind::Break);
    ASSERT_TRUE(queue.Poll(&e));
    EXPECT_EQ(e.Char, 'c');
    EXPECT_FALSE(queue.Poll(&e));
    EXPECT_EQ(queue.Arrivals(), 4u);  // taking keys is no arrival
}

TEST(InputQueue, WheelGivesNoMoreKeysThanThePcHolds)
{
    constexpr int Room = KeyBufferSize + KeyHoldSize;
    struct Case {
        int Notches, InPc, Queued, Delivered;
        uint8_t Scan;
    };
    for (Case c : {Case{3, 0, 0, 3, ScanUp}, Case{-2, 0, 0, 2, ScanDown}, Case{-500, 0, 0, Room, ScanDown},
                   Case{5, Room - 2, 0, 2, ScanUp}, Case{5, Room - 4, 3, 1, ScanUp}, Case{4, Room, 0, 0, 0},
                   Case{0, 0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.Notches << " notches, " << c.InPc << " in the PC, " << c.Queued << " queued");
        HostInputQueue queue;
        for (int i = 0; i < c.Queued; ++i) queue.Deliver(Key('x'));
        EXPECT_EQ(queue.DeliverWheel(c.Notches, c.InPc), c.Delivered);
        EXPECT_EQ(queue.Size(), std::size_t(c.Queued + c.Delivered));
        HostEvent e;
        for (int i = 0; i < c.Queued; ++i) queue.Poll(&e);
        while (queue.Poll(&e)) EXPECT_EQ(e.Scan, c.Scan);
    }
}

TEST(InputQueue, LookDueOncePerInterval)
{
    int64_t lookedAt = -1000 * Ms;
    EXPECT_TRUE(HostLookDue(&lookedAt, 0));
    EXPECT_FALSE(HostLookDue(&lookedAt, HostLookIntervalNs - 1));
    EXPECT_TRUE(HostLookDue(&lookedAt, HostLookIntervalNs));
    EXPECT_EQ(lookedAt, HostLookIntervalNs);
}

TEST(RetraceSteps, OneStepPerRetraceSleptToInModeThirteen)
{
    RetraceSteps steps;
    steps.SleepEnded(false, RetraceStartNs(1), RetraceStartNs(1));  // text: no banner
    for (int64_t k = 10; k < 20; ++k) {
        if (k == 14) continue;  // a retrace missed
        steps.SleepEnded(true, RetraceStartNs(k), RetraceStartNs(k) + 100000);
    }
    steps.SleepEnded(true, RetraceStartNs(19), RetraceStartNs(19) + 200000);  // the same retrace again
    steps.SleepEnded(true, RetraceStartNs(19) + Ms, RetraceStartNs(19) + Ms);  // not a retrace start
    steps.SleepEnded(false, 0, 0);
    steps.SleepEnded(true, RetraceStartNs(100), RetraceStartNs(100));  // a second banner
    ASSERT_EQ(steps.Runs().size(), 2u);
    const RetraceStepRun& run = steps.Runs()[0];
    EXPECT_EQ(run.Steps, 9);
    EXPECT_EQ(run.RetracesMissed(), 1);
    EXPECT_NEAR(run.StepsPerSecond(), 8 * 1e9 / double(RetraceStartNs(19) - RetraceStartNs(10)), 1e-6);
    EXPECT_EQ(steps.Total(), 10);
    EXPECT_EQ(steps.Runs()[1].StepsPerSecond(), 0);
}

int64_t FakeNs = 0;
int64_t FakeClock() { return FakeNs; }

TEST(Clock, ReplaceableSourceAndTimeSinceStart)
{
    HostClockReplace(FakeClock);
    FakeNs = 5 * Ms;
    HostClockStart();
    FakeNs = 12 * Ms;
    EXPECT_EQ(HostClockNow(), 7 * Ms);
    HostClockReplace(nullptr);
    int64_t a = HostMonotonicNs(), b = HostMonotonicNs();
    EXPECT_GT(a, 12 * Ms);  // the system's clock again
    EXPECT_GE(b, a);
}

}  // namespace
