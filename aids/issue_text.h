// The issue as plain UTF-8 text: every line as the pager shows it, but whole; and the issue a
// run reads, read once, before the PC runs, as --text reads it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "contents.h"

// The document in `bytes` (the data file's contents) as UTF-8: its lines (document_lines.h),
// each line's codes as the screen shows them (code page 437), each line ended by one LF.
std::string IssueAsText(const uint8_t* bytes, std::size_t size);

// Reads the data file as the program finds it, aside from DOS's state (DosReadAside), when it is
// of the size this build reads, and no more than that size: 0 and the bytes, or a DOS error
// (DosFileNotFound for a file of another size) and none.
uint16_t ReadIssueBytes(std::string* bytes);

// The issue the aids work on: LoadIssue reads it (ReadIssueBytes), and
// is false, leaving the shipped issue's facts in place, when it cannot. UseIssue gives one.
// Until one of them (or ForgetIssue) is called, the first of the questions below reads it.
bool LoadIssue();
void UseIssue(const uint8_t* bytes, std::size_t size);
void ForgetIssue();  // back to nothing loaded
bool IssueLoaded();
const std::string& IssueText();     // "" when none is loaded
// Tells one issue from the next: a number that changes whenever the issue read, given or
// forgotten changes, so that what is made from its text can be kept until then.
uint64_t IssueNumber();
int32_t IssueLineCount();           // the loaded issue's lines; the shipped issue's when none
const std::vector<Article>& IssueContents();  // likewise
