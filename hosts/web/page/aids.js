// The page's reading aids, around the PC and never in it: the text layer over the canvas (select,
// copy, find, screen readers, the line number read out), touch and the on-screen keys. Each key
// they give goes to the PC's keyboard by the keyboard's own path, as a person would type it.
window.Pelvan37Aids = function (host) {
  'use strict';

  const canvas = document.getElementById('screen');
  const glass = document.getElementById('glass');
  const layer = document.getElementById('text');
  const live = document.getElementById('live');
  const keyRow = document.getElementById('keys');
  const rows = [];
  for (let i = 0; i < 25; ++i) {
    const row = layer.appendChild(document.createElement('div'));
    row.appendChild(document.createTextNode(''));
    rows.push(row);
  }
  const Usage = { Enter: 0x28, Escape: 0x29, Home: 0x4A, PageUp: 0x4B, End: 0x4D, PageDown: 0x4E, ArrowDown: 0x51, ArrowUp: 0x52 };

  let mode = 0;
  let banners = 0;      // mode 13h phases this run: the first is the title, the second the farewell
  let textSeen = false; // a text screen with something on it came after the first banner
  let line = null;      // the status row's line number

  // The rows are laid over the canvas's cells: a row is one cell high, and 80 characters of the
  // layer's font are stretched to the canvas's width.
  // The font is measured outside the layer: a change inside it would end a selection being made.
  const probe = glass.appendChild(document.createElement('span'));
  probe.id = 'probe';
  probe.setAttribute('aria-hidden', 'true');
  probe.textContent = '\u2588'.repeat(80);
  function fit() {
    const box = glass.getBoundingClientRect();
    if (!box.width) return;
    const cell = box.height / 25;
    layer.style.fontSize = probe.style.fontSize = (cell * 0.8) + 'px';
    layer.style.lineHeight = cell + 'px';
    const width = probe.getBoundingClientRect().width;
    layer.style.width = width + 'px';
    layer.style.transform = 'scaleX(' + (box.width / width) + ')';
  }
  new ResizeObserver(fit).observe(glass);

  function bannerLabel() {
    const text = (which) => '\u201c' + host.bannerText(which) + '\u201d';
    if (banners >= 2) return 'The farewell banner, scrolling: ' + text(1) + '. Any key ends the reader.';
    return 'The title banner, scrolling: ' + text(0) + ' (or, when the start-up checks have failed, the failure banner: ' +
      text(2) + '). Any key goes on.';
  }

  function say(what) {
    if (live.textContent !== what) live.textContent = what;
  }

  // The status row: its number is read out once per move, and kept in the page's address.
  function statusRow(text) {
    const match = /^\s*(\d+)\s+<-Line/.exec(text);
    const now = match ? Number(match[1]) : null;
    if (now === line) return;
    line = now;
    if (line !== null) say('line ' + line.toLocaleString('en'));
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
      canvas.setAttribute('aria-label', "The PC's screen");
    },
    mode: setMode,
    // One row of the text screen as the PC shows it (the host sends only the rows that changed).
    textRow(index, text) {
      rows[index].firstChild.data = text;
      if (banners && text.trim()) textSeen = true;
      if (index === 24) statusRow(text);
    },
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
