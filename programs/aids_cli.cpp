// The reading aids of the command line: the contents table, the issue as text, go to a place,
// find, and the place a --resume run ended.
#include "aids_cli.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../aids/contents.h"
#include "../aids/find.h"
#include "../aids/go_to.h"
#include "../aids/issue_text.h"
#include "../driver/driver.h"
#include "../hosts/aids/overlay.h"
#include "../hosts/aids/typed_keys.h"
#include "../pager/line_index.h"
#include "../platform/dos.h"
#include "../runtime/said.h"
#include "facts_text.h"
#include "resume.h"
#include "start_report.h"

bool StandardOutputWasClosed = false;

namespace {

int Written(int status)
{
    if (StandardOutputWasClosed) {
        std::fputs("pelvan37: standard output is closed: nothing written\n", stderr);
        return 1;
    }
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::perror("pelvan37: standard output");
    return 1;
}

// What a run can only say after it: the arguments ignored, a find that matched nothing.
std::string Afterwards;
void SayAfterwards()
{
    if (!Afterwards.empty()) std::fputs(Afterwards.c_str(), stderr);
}

// The options this program knows, the ones with a value second.
bool IsFlag(const char* a)
{
    for (const char* known : {"--help", "-h", "--version", "--contents", "--text", "--resume"})
        if (std::strcmp(a, known) == 0) return true;
    return false;
}
constexpr const char* ValueOptions[] = {"--line", "--article", "--find"};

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

// Every argument that is no option of this program, in one line to be said after the run.
void NoteUnknownArguments(int argc, char** argv)
{
    std::string ignored;
    for (int i = 1; i < argc; ++i) {
        bool known = IsFlag(argv[i]);
        for (const char* name : ValueOptions) known = known || OptionValue(argc, argv, i, name) != nullptr;
        if (known) continue;
        if (ignored.size() > 200) {
            ignored += " ...";
            break;
        }
        ignored += (ignored.empty() ? "" : " ") + Quoted(argv[i], 0);
    }
    if (!ignored.empty()) Afterwards += "pelvan37: " + ignored + ": ignored, as the original ignored its arguments; see --help\n";
}

// The articles of the issue read (the shipped issue's when none can be read), each with the
// number --article takes.
int PrintContents()
{
    LoadIssue();
    const std::vector<Article>& contents = IssueContents();
    for (std::size_t k = 0; k < contents.size(); ++k) std::printf("%2zu  %5d  %s\n", k + 1, contents[k].Line, contents[k].Title.c_str());
    if (contents.empty()) std::fprintf(stderr, "pelvan37: --contents: %s lists no articles\n", DataFileName);
    return Written(0);
}

// The issue found and checked as a run finds and checks it, and refused as the pager refuses it.
int PrintText()
{
    HostBind(HostNone);
    if (StartCheck failed = FailingStartCheck(); failed != StartCheck::None) {
        FailedCheck = failed;
        std::fprintf(stderr, "pelvan37: %s\npelvan37: %s\n", StartFailureReason().c_str(), StartFailureAdvice().c_str());
        return 1;
    }
    std::string bytes;
    if (uint16_t error = ReadIssueBytes(&bytes); error != 0) {
        std::fprintf(stderr, "pelvan37: cannot read %s (DOS error %u)\n", DataFileName, unsigned(error));
        return error;
    }
    std::string text = IssueAsText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::size_t lines = 0;
    for (const char* at = text.data(); (at = static_cast<const char*>(std::memchr(at, '\n', text.data() + text.size() - at))); ++at) ++lines;
    if (lines > static_cast<std::size_t>(LineStartCapacity)) {
        std::fprintf(stderr, "pelvan37: %s: %s\n", DataFileName, TooManyLinesRefusal);
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return Written(0);
}

// --resume: the file, and the last status line the pager showed in this run (-1: none yet).
bool Resuming = false;
std::string ResumeAt;
int32_t EndedAt = -1;

void StoreWhereTheRunEnded()
{
    std::string why;
    if (Resuming && EndedAt >= 0 && IssueLoaded() && !StoreResumePlace(ResumeAt, ExpectedDataSize, IssueLineCount(), EndedAt, &why))
        std::fprintf(stderr, "pelvan37: --resume: %s\n", why.c_str());
}

}  // namespace

int AnswerReadingAidRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        int answer = std::strcmp(argv[i], "--contents") == 0 ? PrintContents() : std::strcmp(argv[i], "--text") == 0 ? PrintText() : -1;
        if (answer < 0) continue;
        NoteUnknownArguments(argc, argv);
        SayAfterwards();
        return answer;
    }
    return -1;
}

void ArmGoToFromArguments(int argc, char** argv)
{
    HostBind(HostNone);  // the issue, when an aid here asks for it, is read before any host starts
    NoteUnknownArguments(argc, argv);
    std::atexit(SayAfterwards);
    // The place a --resume run stored comes first; a place given on the command line wins.
    int32_t line = -1;
    for (int i = 1; i < argc; ++i) Resuming = Resuming || std::strcmp(argv[i], "--resume") == 0;
    if (Resuming) {
        std::string why;
        ResumeAt = ResumeFile(&why);
        int32_t stored = ResumeAt.empty() || !IssueLoaded() ? -1 : ReadResumePlace(ResumeAt, ExpectedDataSize, IssueLineCount(), &why);
        if (!why.empty()) std::fprintf(stderr, "pelvan37: --resume: %s%s%s; ignored\n", ResumeAt.c_str(), ResumeAt.empty() ? "" : " ", why.c_str());
        if (stored >= 0) line = ClampStatusLine(stored);
        if (!ResumeAt.empty()) std::atexit(StoreWhereTheRunEnded);
    }
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        std::string name(option, std::strcspn(option, "="));
        if (const char* text = OptionValue(argc, argv, i, "--find")) {
            FindAnswer found = FindInIssue(text, -1, FindDirection::Forward);
            if (*text == '\0') std::fprintf(stderr, "pelvan37: --find: needs a text to find; ignored\n");
            else if (found.Found) {
                line = FindPageTop(found.Line, IssueLineCount()) + FirstStatusLine;
                // n and N go on from this match, as after a find at the prompt.
                FindRemember(text, found.Line);
                AidOverlayRemember(text);
            }
            else if (IssueLoaded())
                Afterwards += "pelvan37: --find: " + Quoted(text) + " is not in the issue (a line's first 79 characters)\n";
            continue;
        }
        const char* value = OptionValue(argc, argv, i, "--line");
        GoToKind kind = GoToKind::Line;
        if (value == nullptr && (value = OptionValue(argc, argv, i, "--article")) != nullptr) kind = GoToKind::Article;
        if (value == nullptr) continue;
        GoToRequest request = ParseGoTo(kind, value);
        if (!request.Note.empty()) std::fprintf(stderr, "pelvan37: %s: %s\n", name.c_str(), request.Note.c_str());
        if (request.Valid) line = request.Line;
    }
    if (line < 0) return;
    std::vector<HostEvent> keys(static_cast<std::size_t>(GoToMostKeys()));
    int count = GoToLineKeys(line, keys.data(), static_cast<int>(keys.size()));
    AidTypeAfterNextKey(keys.data(), count);
}

void NoteProgramPlace(const ProgramView& view)
{
    if (view.Phase == ProgramPhase::Pager) EndedAt = view.StatusLine;
}

int AnswerInformationRequest(int argc, char** argv, const std::string& dataFolder)
{
    for (int i = 1; i < argc; ++i) {
        std::string text;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            text = UsageText(PELVAN37_VERSION, dataFolder);
        } else if (std::strcmp(argv[i], "--version") == 0) {
            text = "pelvan37 " PELVAN37_VERSION "\n";
        }
        if (text.empty()) continue;
        std::fputs(text.c_str(), stdout);
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
        std::perror("pelvan37: standard output");
        return 1;
    }
    return -1;
}
