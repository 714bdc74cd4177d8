// The aids the window and the terminal draw over their picture while the pager waits: the find
// prompt (`/`, then `n` and `N`), the mark on the cells found, short notes, the help (`?`, F1);
// and the rule that decides which keys they take before the PC sees them.
#pragma once
#include <cstdint>

#include "../../platform/host.h"
#include "../../platform/host_overlay.h"

// The find, wired in by the program: searches the issue from the page shown, types the keys
// that bring the match on screen, and says where it is. Null: no find (`/`, `n`, `N` pass).
struct AidFinderAnswer {
    bool Found;    // false: nothing matched, nothing typed
    bool Wrapped;  // the search went past the end (forward) or the start (backward)
    int32_t Line;  // the matching line, 0-based
    int Row;       // its screen row once the typed keys are read, 0-23
    int Column;    // the match's first cell there
    int Length;    // its cells
};
extern AidFinderAnswer (*AidFinder)(const char* utf8Text, bool backward);
// True while the pager waits for a key (not at a banner, not at the refusal). Null: no aid
// takes a key.
extern bool (*AidPagerWaits)();

// The prompt's line: the text typed so far, code-page-437 codes.
constexpr int AidPromptMost = TextColumns - 2;  // the slash before, the cursor after
struct AidPrompt {
    uint8_t Text[AidPromptMost];
    int Length;
};
enum class AidPromptDoes : uint8_t { Edits, Finds, Closes };
// One key on the open prompt: a character is added, Backspace takes the last back, Enter finds
// (or closes an empty prompt, as Esc and a Backspace on it do); other keys do nothing.
AidPromptDoes AidPromptKey(AidPrompt* prompt, const HostEvent& key);

// One key the user typed, before the PC sees it; true when an aid took it. A break is never
// taken (the aids close). While the help or the prompt is up every key is theirs; else any key
// takes the mark and the note away, and while the pager waits, with no key still unread
// (`keysUnread`: typed by an aid or in the PC's keyboard), `/` opens the prompt, `?` and F1 the
// help, `n` and `N` find again (those three with a finder bound). Whatever changed is handed
// to `host` (its Overlay and Note).
bool AidOverlayTakes(const HostFunctions& host, const HostEvent& key, bool keysUnread);
// True for a key that AidOverlayTakes would take were no key unread: `/`, `?`, F1, `n`, `N`
// while the pager waits with nothing up.
bool AidOverlayWants(const HostEvent& key);
// The time (on the host's clock) a note is due to go; HostForever when none is up.
int64_t AidOverlayDueAt();
// Takes the note away once `now` has reached its time, telling the host.
void AidOverlayTick(const HostFunctions& host, int64_t now);
// How long a note stays (or until the next key); a test may shorten it with PELVAN37_TEST_NOTE_MS.
constexpr int64_t AidNoteNs = 2500000000;
int64_t AidNoteLastsNs();

const HostOverlay& AidOverlayNow();
// The text `n` and `N` find again, given by the command line (--find); a text the code page
// cannot show, which the prompt could not hold either, is not kept.
void AidOverlayRemember(const char* utf8Text);
void AidOverlayReset();  // nothing up, no text to find again; the finder and the pager's hook stay
