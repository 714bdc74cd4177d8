// --resume on the page: a page is given no command line and keeps its last place in the browser
// (its offer to go back), so no file is named, read or written; the file-keeping code, with its
// formatted reading and writing, stays out of the module.
#include "resume.h"

std::string ResumeFile(std::string* why)
{
    *why = "the page keeps its place in the browser";
    return "";
}

int32_t ReadResumePlace(const std::string&, uint32_t, int32_t, std::string*) { return -1; }

bool StoreResumePlace(const std::string&, uint32_t, int32_t, int32_t, std::string* why)
{
    *why = "the page keeps its place in the browser";
    return false;
}
