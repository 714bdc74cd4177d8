// --resume: the place the last run that asked for it ended, kept in the user's state folder
// ($XDG_STATE_HOME/pelvan37/place, by default ~/.local/state/pelvan37/place).
#pragma once
#include <cstdint>
#include <string>

// The file the place is kept in; "" (and *why says so) when no folder can be named.
std::string ResumeFile(std::string* why);

// The status line stored in `file` for an issue of `size` bytes and `lines` lines: -1, with *why
// saying in a few words why it does not fit (unreadable, a folder, not a place, another issue),
// when there is none to use. No file at all is no place and no reason ("").
int32_t ReadResumePlace(const std::string& file, uint32_t size, int32_t lines, std::string* why);
// Stores the status line for that issue, atomically (a new file renamed over the old one), the
// folders made as needed; false and *why on failure.
bool StoreResumePlace(const std::string& file, uint32_t size, int32_t lines, int32_t line, std::string* why);
