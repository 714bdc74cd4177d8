// The page's reading aids, around the PC and never in it: the text layer over the canvas (select,
// copy as text, find, screen readers), what shows said in the canvas's label and a live region,
// touch, pinch zoom and the on-screen keys, the contents list, the go-to and find fields, the
// #line= / #article= / #find= address and the offer to go back to the last place. Each key they
// give goes to the PC's keyboard as a person would type it.
// PcScreen.Rows, Phase.Pager and the like are the module's numbers, written in by assemble.py.
window.Pelvan37Aids = function (host) {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const glass = $('glass');
  const layer = $('text');
  const live = $('live');
  const keyRow = $('keys');
  const goTo = $('goto');
  const finder = $('finder');
  const list = $('articles');
  const lineField = $('line');
  const findField = $('find');
  const note = $('note');
  const aloud = $('aloud');
  const offer = $('offer');
  const mark = $('mark');
  const rows = [];
  for (let i = 0; i < PcScreen.Rows; ++i) {
    const row = layer.appendChild(document.createElement('div'));
    row.appendChild(document.createTextNode(''));
    rows.push(row);
  }
  const Usage = host.usage;  // KeyboardEvent.code to the key's USB HID usage, the page's one table

  // What the program shows, as the module says (a Phase): the page never guesses it from the
  // screen. Ended is the page's own, once the run is over.
  const Ended = 'ended';
  let phase = Phase.Starting;
  let told = null;      // [phase, status line] as the program last told them, not yet drawn
  let placeDue = -1;    // the status line drawn, to be said once the program waits
  let mode = 0;
  let line = -1;        // the status line the pager shows, -1 outside the pager
  let lastLine = 0;     // the last line the status row can read
  let articles = [];    // [title, heading line] of each article, from the module
  let reason = '';      // why the start-up checks failed, as the program said it
  let ownNote = false;  // the bar's note is the page's (a go-to's), not the program's
  let noteMoves = 0;    // the page's note goes after this many moves
  let foundDue = null;  // a find's answer and mark, shown with the page its keys lead to
  let pendingFind = null;
  let zoom = { s: 1, x: 0, y: 0 };

  // The page's settings and last place, where the browser keeps them (it may refuse: no storage).
  function stored(key, value) {
    try {
      if (value === undefined) return localStorage.getItem('pelvan37.' + key);
      localStorage.setItem('pelvan37.' + key, value);
    } catch (e) {}
    return null;
  }

  // The layer's font: one blank glyph for every character, 5/12 em wide (a cell of the 4:3
  // screen when the em is the cell's height), so that each character is one cell whatever fonts
  // the reader's system has, and the browser has no outline to draw and no kerning or ligature
  // to shape. Made here: it is 720 bytes.
  function cellFont() {
    const em = 1200, advance = 500, ascent = 960, descent = 240;
    function pack(fields) {  // big-endian [bytes, value] pairs
      const out = new Uint8Array(fields.reduce((n, f) => n + f[0], 0));
      const view = new DataView(out.buffer);
      let at = 0;
      for (const [size, value] of fields) {
        if (size === 1) view.setUint8(at, value);
        else if (size === 2) view.setUint16(at, value & 0xffff);
        else view.setUint32(at, value >>> 0);
        at += size;
      }
      return out;
    }
    const family = 'Pelvan37 Cells';
    const names = [[1, family], [2, 'Regular'], [3, family], [4, family], [6, 'Pelvan37-Cells']];
    let nameAt = 0;
    const nameRecords = names.flatMap(([id, text]) => {
      nameAt += 2 * text.length;
      return [[2, 3], [2, 1], [2, 0x409], [2, id], [2, 2 * text.length], [2, nameAt - 2 * text.length]];
    });
    const groups = [[0x20, 0xd7ff], [0xe000, 0x10ffff]];  // every character but the controls, to glyph 1
    const tables = {
      'OS/2': pack([[2, 4], [2, advance], [2, 400], [2, 5], [2, 0], [2, 650], [2, 600], [2, 0], [2, 75], [2, 650], [2, 600],
        [2, 0], [2, 350], [2, 60], [2, 300], [2, 0], [4, 0x02000309], [4, 0x03000000], [2, 0], [4, 0], [4, 0], [4, 0], [4, 0],
        [4, 0x20202020], [2, 0xc0], [2, 0x20], [2, 0xffff], [2, ascent], [2, -descent], [2, 0], [2, ascent], [2, descent],
        [4, 1], [4, 0], [2, 500], [2, 700], [2, 0], [2, 0x20], [2, 1]]),
      cmap: pack([[2, 0], [2, 1], [2, 3], [2, 10], [4, 12], [2, 13], [2, 0], [4, 16 + 12 * groups.length], [4, 0],
        [4, groups.length], ...groups.flatMap(([first, last]) => [[4, first], [4, last], [4, 1]])]),
      // Glyph 0, the missing glyph, a box; glyph 1 has no outline.
      glyf: pack([[2, 1], [2, 50], [2, 0], [2, 450], [2, 800], [2, 3], [2, 0], [1, 1], [1, 1], [1, 1], [1, 1],
        [2, 50], [2, 0], [2, 400], [2, 0], [2, 0], [2, 800], [2, 0], [2, -800]]),
      head: pack([[4, 0x10000], [4, 0x10000], [4, 0], [4, 0x5f0f3cf5], [2, 3], [2, em], [4, 0], [4, 0], [4, 0], [4, 0],
        [2, 50], [2, 0], [2, 450], [2, 800], [2, 0], [2, 8], [2, 2], [2, 0], [2, 0]]),
      hhea: pack([[4, 0x10000], [2, ascent], [2, -descent], [2, 0], [2, advance], [2, 50], [2, 50], [2, 450], [2, 1], [2, 0],
        [2, 0], [2, 0], [2, 0], [2, 0], [2, 0], [2, 0], [2, 1]]),
      hmtx: pack([[2, advance], [2, 50], [2, 0]]),
      loca: pack([[2, 0], [2, 17], [2, 17]]),
      maxp: pack([[4, 0x10000], [2, 2], [2, 4], [2, 1], [2, 0], [2, 0], [2, 2], [2, 0], [2, 0], [2, 0], [2, 0], [2, 0], [2, 0],
        [2, 0], [2, 0]]),
      name: pack([[2, 0], [2, names.length], [2, 6 + 12 * names.length], ...nameRecords,
        ...names.flatMap(([, text]) => [...text].map((c) => [2, c.charCodeAt(0)]))]),
      post: pack([[4, 0x30000], [4, 0], [2, -100], [2, 50], [4, 1], [4, 0], [4, 0], [4, 0], [4, 0]]),
    };
    const tags = Object.keys(tables).sort();
    const padded = (n) => (n + 3) & ~3;
    let size = 12 + 16 * tags.length;  // the table directory, then the tables, each on 4 bytes
    const offsets = tags.map((tag) => {
      const at = size;
      size += padded(tables[tag].length);
      return at;
    });
    const font = new Uint8Array(size);
    const view = new DataView(font.buffer);
    const sum = (at, length) => {
      let total = 0;
      for (let i = at; i < at + padded(length); i += 4) total = (total + view.getUint32(i)) >>> 0;
      return total;
    };
    const log2 = Math.floor(Math.log2(tags.length));
    font.set(pack([[4, 0x10000], [2, tags.length], [2, 16 << log2], [2, log2], [2, 16 * tags.length - (16 << log2)]]), 0);
    tags.forEach((tag, i) => {
      font.set(tables[tag], offsets[i]);
      font.set(pack([...[...tag].map((c) => [1, c.charCodeAt(0)]), [4, sum(offsets[i], tables[tag].length)],
        [4, offsets[i]], [4, tables[tag].length]]), 12 + 16 * i);
    });
    view.setUint32(offsets[tags.indexOf('head')] + 8, (0xb1b0afba - sum(0, size)) >>> 0);  // the whole font's checksum
    return new FontFace(family, font);
  }
  const cells = cellFont();
  document.fonts.add(cells);

  // The rows are laid over the canvas's cells: a row is one cell high, and the font's size makes
  // 80 characters of it as wide as the canvas (the layer's font, or a fallback should it fail),
  // any rest spread over them as letter spacing. The size is set, not stretched by a transform:
  // the browser lays out and paints scaled text at each present for a millisecond more.
  // The font is measured outside the layer: a change inside it would end a selection being made.
  // Sizes are the layout's, without the pinch zoom's scale.
  const probe = glass.appendChild(document.createElement('span'));
  probe.id = 'probe';
  probe.setAttribute('aria-hidden', 'true');
  probe.textContent = '\u2588'.repeat(PcScreen.Columns);
  function measure(size) {
    probe.style.fontSize = size + 'px';
    return probe.getBoundingClientRect().width / zoom.s;
  }
  function fit() {
    const box = glass.getBoundingClientRect();
    const width = box.width / zoom.s;
    if (!width) return;
    const cell = box.height / zoom.s / PcScreen.Rows;
    const size = cell * width / measure(cell);
    const spacing = (width - measure(size)) / PcScreen.Columns;  // advances the font rounds to whole pixels
    layer.style.fontSize = size + 'px';
    layer.style.letterSpacing = Math.abs(spacing) < 0.005 ? '' : spacing + 'px';
    layer.style.lineHeight = cell + 'px';
    layer.style.width = width + 'px';
  }
  new ResizeObserver(fit).observe(glass);
  cells.load().then(fit, () => {});

  const numbers = new Intl.NumberFormat('en');  // made once: toLocaleString makes one a call
  const grouped = (n) => numbers.format(n);
  // A value as the bar may quote it: at most `most` characters, an ellipsis for the rest.
  const shortened = (text, most) => text.length > most ? text.slice(0, most) + '\u2026' : text;
  const quoted = (which) => '\u201c' + host.bannerText(which) + '\u201d';

  function say(what) {
    if (live.textContent !== what) live.textContent = what;
  }
  function setNote(text, moves) {
    if (note.textContent !== text) note.textContent = text;
    ownNote = !!text;
    noteMoves = moves || 0;
  }

  // The article a line belongs to: the last whose heading is at or above it ('' before the first).
  function articleAt(n) {
    let title = '';
    for (const [name, at] of articles) if (at <= n) title = name;
    return title;
  }
  const placeText = (n) => 'line ' + grouped(n) + ' of ' + grouped(lastLine) + (articleAt(n) ? ', ' + articleAt(n) : '');

  // The canvas's label and the live region name what shows.
  function describe() {
    const scrolls = (which, then) => ' It scrolls ' + quoted(which) + then;
    const ended = () => ['The reader has ended; the Start again button runs it again from the start.', ''];
    const [spoken, more] = {
      [Phase.Starting]: () => ['', "The PC's screen"],
      [Phase.Title]: () => ['The title banner is running; any key goes on.', scrolls(Phase.Title, '.')],
      [Phase.Failure]: () => ['The failure banner: the start-up checks failed: ' + (reason || 'the note below says why') + '.',
        scrolls(Phase.Failure, '; any key ends the reader.')],
      [Phase.Refusal]: () => ['The issue was refused: the screen says why; any key ends the reader.', ''],
      [Phase.Pager]: () => ['', "The issue's text screen, " + PcScreen.PageRows + ' lines a page, its rows below as text. ' +
        'Keys: Up, Down, PgUp, PgDn, Home, End; slash finds; Esc leaves.'],
      [Phase.Farewell]: () => ['The farewell banner is running; any key ends the reader.', scrolls(Phase.Farewell, '.')],
      [Phase.Ending]: ended,  // ending or ended, it says the same
      [Ended]: ended,
    }[phase]();
    canvas.setAttribute('aria-label', spoken + more);
    if (spoken) say(spoken);
  }

  const reading = () => phase === Phase.Title || phase === Phase.Pager;
  function setPhase(now) {
    if (now === phase) return;
    phase = now;
    document.body.classList.toggle('ended', phase === Ended);
    if (phase !== Phase.Pager) line = -1;
    // The go-to and find controls serve while the title or the pager runs; the farewell ends the reading.
    for (const form of [goTo, finder]) for (const control of form.elements) control.disabled = !reading();
    if (!reading() && phase !== Phase.Starting) hideOffer();
    if (phase === Ended && ownNote) setNote('');
    describe();
  }

  // The pager moved: the place said (with the page's lines when reading aloud), kept in the
  // address and remembered for the next visit.
  function moved(now) {
    line = now;
    if (noteMoves && --noteMoves === 0) setNote('');
    const lines = aloud.checked ? rows.slice(0, PcScreen.PageRows).filter((row) => !row.hasAttribute('aria-hidden'))
      .map((row) => row.firstChild.data).filter((text) => text) : [];
    // The address first: changed after the live region, it lays the page out there and then.
    history.replaceState(null, '', '#line=' + line);
    stored('place', line);
    if (!foundDue) say([placeText(line), ...lines].join('\n'));
  }

  // Values from the address or a field, bounded before they reach the module: a line or an
  // article number has a handful of digits, and a find cannot match more than a line shows.
  const MostDigits = 12, MostFind = PcScreen.LineColumns;

  // Writes a value where the module reads it, as much of it as fits (the callers bound it first).
  function give(module, text) {
    const at = module._WebGiven();
    module.HEAPU8[at + new TextEncoder().encodeInto(text, module.HEAPU8.subarray(at, at + module._WebGivenSize() - 1)).written] = 0;
  }

  // Goes to a line or an article: at once in the pager; at the title, after the key that ends
  // it (the one given here when `endTitle`, or the reader's own). Says in the bar what it did.
  function go(kind, value, endTitle, from) {
    const module = host.module();
    if (!module) return;
    const article = kind === GoTo.Article;
    const what = (article ? 'article ' : 'line ') + shortened(value, MostDigits);
    const lead = (text) => from ? from + ': ' + text : text.charAt(0).toUpperCase() + text.slice(1);
    if (!reading()) {
      setNote(lead(phase === Phase.Failure ? 'the start-up checks failed; ignored.' : phase === Phase.Refusal
        ? 'the issue was refused; ignored.' : 'the reading has ended; Start again goes to ' + what + '.'));
      return;
    }
    if (value.length > MostDigits) {
      setNote(lead("'" + shortened(value, MostDigits) + "' is not " + (article ? 'an article' : 'a line') + ' number (at most ' +
        MostDigits + ' digits); ignored.'), 2);
      return;
    }
    const title = phase === Phase.Title;
    give(module, value);
    const to = module._WebGoTo(kind, title ? 1 : 0);
    const why = module.UTF8ToString(module._WebGoToNote());
    setNote(why ? lead(why) + '.' : to >= 0 && title && !endTitle ? 'Going to ' + what + ' once the title ends.' : '',
      why ? 2 : 1);  // a warning stays for a move after the one it is about
    if (to < 0) return;
    hideOffer();
    if (title && endTitle) host.press(Usage.Enter);
    else if (!title) host.wake();
  }

  // Finds the text from the current page, forward or backward; at the title, once it ends.
  function find(text, backward) {
    const module = host.module();
    if (!module || !text) return;
    if (phase === Phase.Title) {
      pendingFind = [text, backward];
      setNote("Finding '" + shortened(text, 20) + "' once the title ends.", 1);
      return;
    }
    if (phase !== Phase.Pager) return;
    foundDue = null;
    if (text.length <= MostFind) give(module, text);
    const at = text.length > MostFind ? -1 : module._WebFind(backward ? 1 : 0);
    const [wrapped, row, column, length] = [Found.Wrapped, Found.Row, Found.Column, Found.Length]
      .map((shift) => module._WebFoundAt() >> shift & Found.FieldMask);
    if (at < 0) {
      hideMark();
      say('not found');
      setNote("'" + shortened(text, 20) + "' is not in the issue" + (text.length > MostFind ? ' (longer than a line)' : '') + '.', 1);
      return;
    }
    const answer = { said: 'found on line ' + grouped(at) + (articleAt(at) ? ', ' + articleAt(at) : '') +
      (wrapped ? backward ? ', from the end' : ', from the start' : ''), row, column, length };
    setNote('', 0);
    hideOffer();
    // On another page, the answer is said and the match marked in the frame that draws that page
    // (once the program has read the keys and waits), not over the page shown before it: a mark
    // there stays until then, with the page it marks.
    if (module._WebFoundStatusLine() === line) showFound(answer);
    else foundDue = answer;
    host.wake();
  }
  function showFound(answer) {
    say(answer.said);
    const percent = (cells, of) => cells * 100 / of + '%';
    Object.assign(mark.style, { left: percent(answer.column, PcScreen.Columns), top: percent(answer.row, PcScreen.Rows),
      width: percent(answer.length, PcScreen.Columns) });
    mark.hidden = false;
  }
  function hideMark() {
    if (!mark.hidden) mark.hidden = true;
    foundDue = null;  // a key of the reader's own came first: the page it leads to is said as any move
  }
  function hideOffer() {
    if (offer.hidden) return;
    if (document.activeElement === offer) canvas.focus();
    offer.hidden = true;
  }

  // The address: #line=N, #article=K or #find=TEXT. A malformed escape is a value like any
  // other that is not a number; no address keeps the reader from starting.
  function fromAddress(endTitle) {
    const match = /^#(line|article|find)=(.*)$/s.exec(location.hash);
    if (!match) return false;
    let value = match[2];
    try {
      value = decodeURIComponent(value);
    } catch (e) {}
    if (match[1] === 'find') find(value, false);
    else go(match[1] === 'article' ? GoTo.Article : GoTo.Line, value, endTitle, 'The address asks for #' + match[1] + '=' + shortened(match[2], 16));
    return true;
  }
  window.addEventListener('hashchange', () => fromAddress(false));

  // The contents: a list of buttons, one in the Tab order; the arrow keys move in it, Enter or
  // a click chooses, Esc goes back to the screen.
  list.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    go(GoTo.Article, button.value, true);
    canvas.focus();
  });
  list.addEventListener('keydown', (event) => {
    const buttons = [...list.querySelectorAll('button')];
    const at = buttons.indexOf(document.activeElement);
    const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: buttons.length - 1 }[event.key];
    if (event.key === 'Escape') canvas.focus();
    if (to === undefined || at < 0) return;
    event.preventDefault();
    const next = buttons[Math.max(0, Math.min(buttons.length - 1, to))];
    buttons[at].tabIndex = -1;
    next.tabIndex = 0;
    next.focus();
  });
  $('contents').addEventListener('click', () => {
    const current = list.querySelector('[tabindex="0"]');
    if (current) current.focus();
  });
  // The reader is about to type a text: the first find's reading of the issue is done now.
  findField.addEventListener('focus', () => {
    const module = host.module();
    if (module && reading()) module._WebFindPrepare();
  });
  findField.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') canvas.focus();
  });
  goTo.addEventListener('submit', (event) => {
    event.preventDefault();
    go(GoTo.Line, lineField.value.trim(), true);
    lineField.value = '';
    canvas.focus();
  });
  finder.addEventListener('submit', (event) => {
    event.preventDefault();
    find(findField.value, event.submitter && event.submitter.id === 'previous');
  });

  // Copies are text: the selected part of each row, trailing blanks left out, rows joined by LF.
  document.addEventListener('copy', (event) => {
    const selection = document.getSelection();
    if (!selection.rangeCount || !layer.contains(selection.anchorNode)) return;
    const range = selection.getRangeAt(0);
    const lines = [];
    for (const row of rows) {
      const text = row.firstChild;
      if (!range.intersectsNode(text) || range.endContainer === row && range.endOffset === 0) continue;
      const from = range.startContainer === text ? range.startOffset : 0;
      const to = range.endContainer === text ? range.endOffset : text.length;
      lines.push(text.data.slice(from, to).replace(/ +$/, ''));
    }
    event.clipboardData.setData('text/plain', lines.join('\n'));
    event.preventDefault();
  });

  aloud.checked = stored('aloud') === '1';
  aloud.addEventListener('change', () => stored('aloud', aloud.checked ? '1' : '0'));

  offer.addEventListener('click', () => {
    go(GoTo.Line, offer.value, true);
    canvas.focus();
  });

  // Touch: one finger taps and swipes as keys; two fingers zoom the screen and pan it.
  let touch = null;
  let pinch = null;
  function touchKey(start, end) {
    const dx = end.x - start.x, dy = end.y - start.y;
    if (Math.abs(dy) > 30 && Math.abs(dy) > 2 * Math.abs(dx)) {
      if (mode !== PcScreen.TextMode) return 0;
      return dy < 0 ? Usage.PageDown : Usage.PageUp;  // the finger pushes the page up: the next one
    }
    if (Math.abs(dx) > 10 || Math.abs(dy) > 10 || end.t - start.t > 500) return 0;  // a long press selects
    if (mode === PcScreen.GraphicsMode) return Usage.Enter;
    const box = glass.getBoundingClientRect();
    const third = (end.y - box.top) / box.height * 3;
    return third >= 2 ? Usage.ArrowDown : third < 1 ? Usage.ArrowUp : 0;
  }
  const fingers = (t) => ({ x: (t[0].clientX + t[1].clientX) / 2, y: (t[0].clientY + t[1].clientY) / 2,
    d: Math.hypot(t[0].clientX - t[1].clientX, t[0].clientY - t[1].clientY) || 1 });
  function setZoom(s, x, y) {
    const w = glass.offsetWidth, h = glass.offsetHeight;
    s = Math.min(4, Math.max(1, s));
    zoom = { s, x: Math.min(0, Math.max(w * (1 - s), x)), y: Math.min(0, Math.max(h * (1 - s), y)) };
    glass.style.transform = s === 1 ? '' : 'translate(' + zoom.x + 'px,' + zoom.y + 'px) scale(' + s + ')';
  }
  glass.addEventListener('touchstart', (event) => {
    const t = event.touches;
    touch = t.length === 1 ? { x: t[0].clientX, y: t[0].clientY, t: event.timeStamp } : null;
    if (t.length === 2) {
      const box = glass.getBoundingClientRect();
      const first = fingers(t), left = box.left - zoom.x, top = box.top - zoom.y;
      pinch = { d: first.d, s: zoom.s, left, top, px: (first.x - box.left) / zoom.s, py: (first.y - box.top) / zoom.s };
    }
  }, { passive: true });
  glass.addEventListener('touchmove', (event) => {
    if (!pinch || event.touches.length !== 2) return;
    const now = fingers(event.touches);
    const s = Math.min(4, Math.max(1, pinch.s * now.d / pinch.d));
    // The screen's point under the fingers' first midpoint stays under their midpoint.
    setZoom(s, now.x - pinch.left - s * pinch.px, now.y - pinch.top - s * pinch.py);
  }, { passive: true });
  glass.addEventListener('touchend', (event) => {
    if (!event.touches.length) pinch = null;
    const start = touch;
    touch = null;
    if (!start || event.touches.length || !host.running()) return;
    const t = event.changedTouches[0];
    const usage = touchKey(start, { x: t.clientX, y: t.clientY, t: event.timeStamp });
    if (!usage) return;
    if (event.cancelable) event.preventDefault();  // no mouse click follows a tap that was a key
    host.press(usage);
  });
  glass.addEventListener('touchcancel', () => { touch = pinch = null; });

  keyRow.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-key]');
    if (button && host.running()) host.press(Usage[button.dataset.key]);
  });

  function setMode(now) {
    if (now === mode) return;
    mode = now;
    document.body.classList.toggle('banner', mode === PcScreen.GraphicsMode);
    layer.hidden = mode !== PcScreen.TextMode;
    if (mode === PcScreen.GraphicsMode) {
      for (const row of rows) row.firstChild.data = '';
      hideMark();
    }
  }

  return {
    started() {
      phase = null;
      setPhase(Phase.Starting);
      mode = 0;
      reason = '';
      setNote('');
      hideMark();
      setZoom(1, 0, 0);
      pendingFind = null;
      say('');
    },
    // The module is loaded and the program about to start: the contents, then the address's place,
    // or else the offer to go back to where the last visit ended.
    ready() {
      const module = host.module();
      lastLine = module._WebLastLine();
      if (!articles.length) {
        for (let i = 0; i < module._WebContentsCount(); ++i)
          articles.push([module.UTF8ToString(module._WebContentsTitle(i)), module._WebContentsLine(i)]);
        articles.forEach(([title, at], i) => {
          const button = list.appendChild(document.createElement('li')).appendChild(document.createElement('button'));
          Object.assign(button, { type: 'button', value: i + 1, tabIndex: i ? -1 : 0, textContent: (i + 1) + '. ' + title + ' \u2014 line ' + at });
        });
      }
      setPhase(Phase.Title);
      const last = Number(stored('place'));
      offer.hidden = true;
      // The cover, before the first article, is no place to go back to.
      if (!fromAddress(false) && articleAt(last) && last <= lastLine) {
        offer.value = last;
        offer.textContent = 'Go back to line ' + grouped(last) + (articleAt(last) ? ', ' + articleAt(last) : '') + '?';
        offer.hidden = false;
        offer.focus();
        return true;
      }
      return false;
    },
    ended() { setPhase(Ended); },
    mode: setMode,
    // What the program shows, as it tells it before each present.
    shows(now, at) { told = [now, at]; },
    // A picture is being drawn: what the program told before it, to name once its rows are in.
    drawing() {
      const view = told;
      told = null;
      return view;
    },
    drawn(view) {
      if (!view || !host.module()) return;
      const [now, at] = view;
      // Between the title and the pager, and at the very end, the screen shows what it showed.
      if (now !== Phase.Ending && (now !== Phase.Starting || phase === Phase.Starting)) setPhase(now);
      if (now === Phase.Pager) placeDue = at;
    },
    // The program waits for a key, its page whole: the place is said now, and a find asked for
    // at the title runs.
    idle() {
      queueMicrotask(() => {  // after the last picture's drawn(), and out of the module's wait
        if (placeDue >= 0 && placeDue !== line) moved(placeDue);
        placeDue = -1;
        if (foundDue) showFound(foundDue);
        foundDue = null;
        if (phase !== Phase.Pager || !pendingFind) return;
        const [text, backward] = pendingFind;
        pendingFind = null;
        find(text, backward);
      });
    },
    // A key or a touch of the reader's own: the find's mark goes.
    key: hideMark,
    // The program's own note (the failure's reason) goes in the bar, and names the failure.
    programNote(text) {
      reason = text;
      setNote(text);
      ownNote = false;
      describe();
    },
    // One row of the text screen as the PC shows it (the host sends only the rows that changed):
    // its blanks at the end are no text, and a row of block, shade or box glyphs alone (art, a
    // rule) is hidden from screen readers, still there to select and find.
    textRow(at, text) {
      const row = rows[at];
      row.firstChild.data = text.replace(/ +$/, '');
      const art = /^[\u2500-\u259f ]+$/.test(row.firstChild.data);
      if (art !== row.hasAttribute('aria-hidden')) art ? row.setAttribute('aria-hidden', 'true') : row.removeAttribute('aria-hidden');
    },
    // True when the keyboard's Ctrl+C should copy the text selected in the layer, not break.
    copying() {
      const selection = document.getSelection();
      return !!selection && !selection.isCollapsed && layer.contains(selection.anchorNode);
    },
    // True when `/` (the pager ignores it) should move to the Find field.
    findKey() {
      if (phase !== Phase.Pager) return false;
      findField.focus();
      return true;
    },
    // The end notice's words for a failed start.
    endNote(exitCode) {
      return exitCode === 1 && reason ? 'The start-up checks failed: that was the failure banner, ' + quoted(Phase.Failure) + '.' : '';
    },
  };
};
