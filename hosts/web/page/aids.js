// The page's reading aids, around the PC and never in it: the text layer over the canvas (select,
// copy, find, screen readers, the line number read out), touch and the on-screen keys, the
// contents list, the go-to field and the #line= / #article= address. Each key they give goes to
// the PC's keyboard as a person would type it.
window.Pelvan37Aids = function (host) {
  'use strict';

  const canvas = document.getElementById('screen');
  const glass = document.getElementById('glass');
  const layer = document.getElementById('text');
  const live = document.getElementById('live');
  const keyRow = document.getElementById('keys');
  const goTo = document.getElementById('goto');
  const contents = document.getElementById('contents');
  const lineField = document.getElementById('line');
  const note = document.getElementById('note');
  const rows = [];
  for (let i = 0; i < 25; ++i) {
    const row = layer.appendChild(document.createElement('div'));
    row.appendChild(document.createTextNode(''));
    rows.push(row);
  }
  const Usage = host.usage;  // KeyboardEvent.code to the key's USB HID usage, the page's one table

  let mode = 0;
  let banners = 0;      // mode 13h phases this run: the first is the title, the second the farewell
  let textSeen = false; // a text screen with something on it came after the first banner
  let line = null;      // the status row's line number
  let lastLine = 0;     // the last line the status row can read
  let noteMoves = 0;    // the bar's note goes after this many moves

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
  const probe = glass.appendChild(document.createElement('span'));
  probe.id = 'probe';
  probe.setAttribute('aria-hidden', 'true');
  probe.textContent = '\u2588'.repeat(80);
  function measure(size) {
    probe.style.fontSize = size + 'px';
    return probe.getBoundingClientRect().width;
  }
  function fit() {
    const box = glass.getBoundingClientRect();
    if (!box.width) return;
    const cell = box.height / 25;
    const size = cell * box.width / measure(cell);
    const spacing = (box.width - measure(size)) / 80;  // advances the font rounds to whole pixels
    layer.style.fontSize = size + 'px';
    layer.style.letterSpacing = Math.abs(spacing) < 0.005 ? '' : spacing + 'px';
    layer.style.lineHeight = cell + 'px';
    layer.style.width = box.width + 'px';
  }
  new ResizeObserver(fit).observe(glass);
  cells.load().then(fit, () => {});

  function bannerLabel() {
    const text = (which) => '\u201c' + host.bannerText(which) + '\u201d';
    if (banners >= 2) return 'The farewell banner, scrolling: ' + text(1) + '. Any key ends the reader.';
    return 'The title banner, scrolling: ' + text(0) + ' (or, when the start-up checks have failed, the failure banner: ' +
      text(2) + '). Any key goes on.';
  }

  function say(what) {
    if (live.textContent !== what) live.textContent = what;
  }

  // The status row's line, as the program hands it (-1 outside the pager): read out once per
  // move, and kept in the page's address.
  function statusLine(number) {
    const now = number >= 0 ? number : null;
    if (now === line) return;
    line = now;
    if (line === null) return;
    if (noteMoves && --noteMoves === 0) note.textContent = '';
    say('line ' + line.toLocaleString('en') + ' of ' + lastLine.toLocaleString('en'));
    history.replaceState(null, '', '#line=' + line);
  }

  // Goes to a line or an article: at once in the pager; at the title, after the key that ends
  // it (the one given here when `endTitle`, or the reader's own). Says in the bar what it did.
  function go(kind, value, endTitle, from) {
    const module = host.module();
    if (!module) return;
    const title = mode !== 3;
    const to = module.ccall('WebGoTo', 'number', ['number', 'string', 'number'], [kind, value, title ? 1 : 0]);
    const why = module.UTF8ToString(module._WebGoToNote());
    const what = kind === 1 ? 'article ' + value : 'line ' + value;
    const text = why ? (from ? from + ': ' + why : why.charAt(0).toUpperCase() + why.slice(1)) + '.'
      : to < 0 ? '' : title && !endTitle ? 'Going to ' + what + ' once the title ends.' : '';
    note.textContent = text;
    noteMoves = why ? 2 : 1;  // a warning stays for a move after the one it is about
    if (to < 0) return;
    if (title && endTitle) host.press(Usage.Enter);
    else if (!title) host.wake();
  }

  function fromAddress(endTitle) {
    const match = /^#(line|article)=(.*)$/.exec(location.hash);
    if (match) go(match[1] === 'article' ? 1 : 0, decodeURIComponent(match[2]), endTitle, 'The address asks for #' + match[1] + '=' + match[2]);
  }
  window.addEventListener('hashchange', () => fromAddress(false));

  contents.addEventListener('change', () => {
    if (contents.value) go(1, contents.value, true);
    contents.value = '';
    canvas.focus();
  });
  goTo.addEventListener('submit', (event) => {
    event.preventDefault();
    go(0, lineField.value.trim(), true);
    lineField.value = '';
    canvas.focus();
  });

  // The go-to controls serve while the title or the pager runs; the farewell ends the reading.
  function reading(on) {
    for (const control of goTo.elements) control.disabled = !on;
  }

  // A tap or a swipe on the screen: the key it stands for, or nothing.
  let touch = null;
  function touchKey(start, end) {
    const dx = end.x - start.x, dy = end.y - start.y;
    if (Math.abs(dy) > 30 && Math.abs(dy) > 2 * Math.abs(dx)) {
      if (mode !== 3) return 0;
      return dy < 0 ? Usage.PageDown : Usage.PageUp;  // the finger pushes the page up: the next one
    }
    if (Math.abs(dx) > 10 || Math.abs(dy) > 10 || end.t - start.t > 500) return 0;  // a long press selects
    if (mode === 19) return Usage.Enter;
    const box = glass.getBoundingClientRect();
    const third = (end.y - box.top) / box.height * 3;
    return third >= 2 ? Usage.ArrowDown : third < 1 ? Usage.ArrowUp : 0;
  }
  glass.addEventListener('touchstart', (event) => {
    const t = event.touches;
    touch = t.length === 1 ? { x: t[0].clientX, y: t[0].clientY, t: event.timeStamp } : null;
  }, { passive: true });
  glass.addEventListener('touchend', (event) => {
    const start = touch;
    touch = null;
    if (!start || event.touches.length || !host.running()) return;
    const t = event.changedTouches[0];
    const usage = touchKey(start, { x: t.clientX, y: t.clientY, t: event.timeStamp });
    if (!usage) return;
    if (event.cancelable) event.preventDefault();  // no mouse click follows a tap that was a key
    host.press(usage);
  });
  glass.addEventListener('touchcancel', () => { touch = null; });

  keyRow.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-key]');
    if (button && host.running()) host.press(Usage[button.dataset.key]);
  });

  function setMode(now) {
    if (now === mode) return;
    mode = now;
    document.body.classList.toggle('banner', mode === 19);
    if (mode === 19) {
      ++banners;
      for (const row of rows) row.firstChild.data = '';
      layer.hidden = true;
      line = null;
      canvas.setAttribute('aria-label', bannerLabel());
      reading(banners < 2);
    } else if (mode === 3) {
      layer.hidden = false;
      canvas.setAttribute('aria-label', 'The text screen; its rows follow as text. Keys: Up, Down, PgUp, PgDn, Home, End; Esc leaves.');
    }
  }

  return {
    started() {
      banners = 0;
      textSeen = false;
      mode = 0;
      line = null;
      say('');
      note.textContent = '';
      noteMoves = 0;
      canvas.setAttribute('aria-label', "The PC's screen");
    },
    // The module is loaded and the program about to start: the contents, then the address's place.
    ready() {
      const module = host.module();
      lastLine = module._WebLastLine();
      if (contents.options.length === 1) {
        for (let i = 0; i < module._WebContentsCount(); ++i) {
          const title = module.UTF8ToString(module._WebContentsTitle(i));
          contents.add(new Option((i + 1) + '. ' + title + ' — line ' + module._WebContentsLine(i), String(i + 1)));
        }
      }
      reading(true);
      fromAddress(false);
    },
    ended() { reading(false); },
    mode: setMode,
    // One row of the text screen as the PC shows it (the host sends only the rows that changed).
    textRow(index, text) {
      rows[index].firstChild.data = text;
      if (banners && text.trim()) textSeen = true;
    },
    statusLine,
    // True when the keyboard's Ctrl+C should copy the text selected in the layer, not break.
    copying() {
      const selection = document.getSelection();
      return !!selection && !selection.isCollapsed && layer.contains(selection.anchorNode);
    },
    // The failure banner shows only as the first banner and ends the run (exit code 1) without a text page.
    endNote(exitCode) {
      return exitCode === 1 && banners === 1 && !textSeen
        ? 'The start-up checks failed: that was the failure banner, \u201c' + host.bannerText(2) + '\u201d.' : '';
    },
  };
};
