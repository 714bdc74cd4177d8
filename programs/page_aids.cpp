// The page's contents list, go-to and find fields and #line= / #article= / #find= addresses, as
// the module's exports: the shared table, go-to and find, typed into the PC's keyboard as a
// person would.
#include <emscripten.h>

#include <string>
#include <vector>

#include "../aids/contents.h"
#include "../aids/find.h"
#include "../aids/go_to.h"
#include "../aids/issue_text.h"
#include "../aids/program_view.h"
#include "../hosts/aids/typed_keys.h"
#include "page_aids.h"

namespace {
std::string Note;  // what the last go-to asked for said about its value
FindAnswer Found;  // what the last find found
// The value of a go-to or a find, written here by the page, UTF-8 and ended by a zero: no value
// longer than this crosses into the module.
char Given[512];

// Article `index` (0-based) of the issue read; an index out of range reads as no article.
const Article& ArticleAt(int index)
{
    static const Article none{-1, ""};
    const std::vector<Article>& contents = IssueContents();
    return index >= 0 && index < static_cast<int>(contents.size()) ? contents[static_cast<std::size_t>(index)] : none;
}
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* WebGiven() { return Given; }
EMSCRIPTEN_KEEPALIVE int WebGivenSize() { return static_cast<int>(sizeof Given); }

EMSCRIPTEN_KEEPALIVE int WebContentsCount() { return static_cast<int>(IssueContents().size()); }
EMSCRIPTEN_KEEPALIVE const char* WebContentsTitle(int index) { return ArticleAt(index).Title.c_str(); }
EMSCRIPTEN_KEEPALIVE int WebContentsLine(int index) { return ArticleAt(index).Line; }
EMSCRIPTEN_KEEPALIVE int WebLastLine() { return LastStatusLine(); }

// Goes to a line or an article (`kind`, a GoToKind) given (WebGiven) as the reader typed it: the
// keys are typed at once, or after the user's next key (the one that ends the title). Returns
// the status line it goes to, or -1 when the value is ignored; WebGoToNote says why.
EMSCRIPTEN_KEEPALIVE int WebGoTo(int kind, int afterNextKey)
{
    Given[sizeof Given - 1] = '\0';
    GoToRequest request = ParseGoTo(kind == static_cast<int>(GoToKind::Article) ? GoToKind::Article : GoToKind::Line, Given);
    Note = request.Note;
    if (!request.Valid) return -1;
    std::vector<HostEvent> keys(static_cast<std::size_t>(GoToMostKeys()));
    int count = GoToLineKeys(request.Line, keys.data(), static_cast<int>(keys.size()), afterNextKey ? -1 : ProgramSettledTop());
    if (afterNextKey) AidTypeAfterNextKey(keys.data(), count);
    else AidTypeKeys(keys.data(), count);
    return request.Line;
}

EMSCRIPTEN_KEEPALIVE const char* WebGoToNote() { return Note.c_str(); }

// Finds the text given (WebGiven) from the current page while the pager waits, and types the
// keys that bring the match on screen. Returns the matching line, or -1 when none matched;
// WebFoundAt tells the rest.
EMSCRIPTEN_KEEPALIVE int WebFind(int backward)
{
    Given[sizeof Given - 1] = '\0';
    Found = AidFind(Given, backward ? FindDirection::Backward : FindDirection::Forward);
    return Found.Found ? Found.Line : -1;
}

// Reads the issue for searching, before the reader's first find needs it.
EMSCRIPTEN_KEEPALIVE void WebFindPrepare() { FindPrepare(); }

// Where the last match shows, in one number of WebFoundField fields.
EMSCRIPTEN_KEEPALIVE int WebFoundAt()
{
    return Found.Wrapped << WebFoundWrapped | Found.Row << WebFoundRow | Found.Column << WebFoundColumn | Found.Length << WebFoundLength;
}
// The line the status row reads on the page the last match's keys lead to.
EMSCRIPTEN_KEEPALIVE int WebFoundStatusLine() { return Found.Found ? Found.Line - Found.Row + FirstStatusLine : -1; }
}
