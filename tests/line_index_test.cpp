// The line index: every line's start, the full table, and the documents it refuses.
#include "pager_support.h"

using namespace pager_tests;

namespace {

constexpr int32_t Unwritten = 0x5A5A5A5A;

void FillIndexWithGarbage()
{
    for (int32_t& entry : LineStart) entry = Unwritten;
}

TEST_F(LineIndexTest, IndexRecordsEveryLineAndPointsTheRestAtTheEnd)
{
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.Name);
        PowerOn();
        FillIndexWithGarbage();
        Open(c.Bytes);
        ASSERT_TRUE(CheckDocumentSize(DataFile));
        ASSERT_TRUE(BuildLineIndex(DataFile));
        ASSERT_EQ(LineCount, static_cast<int32_t>(c.Starts.size()));
        for (int32_t i = 0; i < LineCount; ++i) EXPECT_EQ(LineStart[i], c.Starts[i]) << "line " << i;
        // A page reads at most PageRows - 1 entries past the last line (a document shorter than a page).
        for (int32_t i = LineCount; i < LineStartCapacity && i < LineCount + PageRows; ++i) ASSERT_EQ(LineStart[i], c.End) << "entry " << i;
        EXPECT_EQ(PendingError, 0);
    }
}

TEST_F(LineIndexTest, IndexHoldsExactly15001Lines)
{
    FillIndexWithGarbage();
    std::string bytes;
    for (int i = 0; i < 15001; ++i) bytes += "x\r";
    Open(bytes);
    ASSERT_TRUE(CheckDocumentSize(DataFile));
    ASSERT_TRUE(BuildLineIndex(DataFile));
    EXPECT_EQ(LineCount, 15001);
    EXPECT_EQ(LineStart[0], 0);
    EXPECT_EQ(LineStart[15000], 30000);
}

TEST_F(LineIndexTest, RefusedDocumentsWriteTheirTextOnRowsTwoAndFour)
{
    for (const RefusalCase& c : RefusalCases()) {
        SCOPED_TRACE(c.Name);
        PowerOn();
        Open(c.Bytes);
        ClearScreen();
        bool shown = CheckDocumentSize(DataFile);
        EXPECT_EQ(shown, c.SizeGatePasses);
        if (shown) shown = BuildLineIndex(DataFile);
        EXPECT_EQ(shown, c.Reason == nullptr);
        EXPECT_EQ(PendingError, 0);
        if (c.Reason == nullptr) continue;
        EXPECT_EQ(Row(Machine.Text, 1), Padded(""));
        EXPECT_EQ(Row(Machine.Text, 2), Padded("ERROR..."));
        EXPECT_EQ(Row(Machine.Text, 3), Padded(""));
        EXPECT_EQ(Row(Machine.Text, 4), Padded(c.Reason));
        EXPECT_EQ(Machine.CursorCol, 0);
        EXPECT_EQ(Machine.CursorRow, 4);
        // Nothing beyond the table: the count stops at its last entry.
        EXPECT_LE(LineCount, LineStartCapacity - 1);
    }
}

}  // namespace
