// The reading aids of the command line: the contents table, the issue as text, go to a place.
#include "aids_cli.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../driver/driver.h"
#include "../aids/contents.h"
#include "../aids/go_to.h"
#include "../aids/issue_text.h"
#include "../hosts/aids/typed_keys.h"
#include "../platform/dos.h"
#include "start_report.h"

namespace {

int Written(int status)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::perror("pelvan37: standard output");
    return 1;
}

int PrintContents()
{
    for (int k = 0; k < ContentsCount; ++k) std::printf("%5d  %s\n", Contents[k].Line, Contents[k].Title);
    return Written(0);
}

// --text reads through DOS before any host has started: a table that shows nothing and has
// nothing from outside, so that no file call waits on a screen or keyboard.
const HostFunctions NoHost = {
    [] { return false; }, [] {}, [](HostEvent*) { return false; }, [] { return int64_t(0); }, [] { return false; },
    [](int64_t) {},       [] {}, [](uint8_t) {},                     [](int exitCode, EndKind) { std::exit(exitCode); },
    nullptr, nullptr,
};

// The issue found and checked as a run finds and checks it, read through DOS as the reader is.
int PrintText()
{
    HostBind(NoHost);
    if (StartCheck failed = FailingStartCheck(); failed != StartCheck::None) {
        FailedCheck = failed;
        std::fprintf(stderr, "pelvan37: %s\n", StartFailureReason().c_str());
        return 1;
    }
    std::string bytes;
    if (uint16_t error = ReadIssueBytes(&bytes); error != 0) {
        std::fprintf(stderr, "pelvan37: cannot read %s (DOS error %u)\n", DataFileName, unsigned(error));
        return error;
    }
    std::string text = IssueAsText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return Written(0);
}

// The value of option `name` at argv[i]: "--name VALUE" or "--name=VALUE"; null when argv[i]
// is not that option. A missing value reads as "", and so does a next option ("--line
// --article 8"), which is left to be read as itself.
const char* OptionValue(int argc, char** argv, int& i, const char* name)
{
    std::size_t length = std::strlen(name);
    if (std::strncmp(argv[i], name, length) != 0) return nullptr;
    if (argv[i][length] == '=') return argv[i] + length + 1;
    if (argv[i][length] != '\0') return nullptr;
    if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0) return "";
    return argv[++i];
}

}  // namespace

int AnswerReadingAidRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--contents") == 0) return PrintContents();
        if (std::strcmp(argv[i], "--text") == 0) return PrintText();
    }
    return -1;
}

void ArmGoToFromArguments(int argc, char** argv)
{
    GoToRequest chosen{false, 0, ""};
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = OptionValue(argc, argv, i, "--line");
        GoToKind kind = GoToKind::Line;
        if (value == nullptr && (value = OptionValue(argc, argv, i, "--article")) != nullptr) kind = GoToKind::Article;
        if (value == nullptr) continue;
        GoToRequest request = ParseGoTo(kind, value);
        std::string name(option, std::strcspn(option, "="));
        if (!request.Note.empty()) std::fprintf(stderr, "pelvan37: %s: %s\n", name.c_str(), request.Note.c_str());
        if (request.Valid) chosen = request;
    }
    if (!chosen.Valid) return;
    std::vector<HostEvent> keys(static_cast<std::size_t>(GoToMostKeys()));
    int count = GoToLineKeys(chosen.Line, keys.data(), static_cast<int>(keys.size()));
    AidTypeAfterNextKey(keys.data(), count);
}
