// The page's side of the web host: runs the program's module, shows its pictures on the canvas,
// brings it keys, the wheel and the bell, and shows how it ended. window.pelvan37 tells tests
// and benchmarks what the page is doing.
// PcScreen.Rows, Phase.Pager and the like are the module's numbers, written in by assemble.py.
(function () {
  'use strict';

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const monitor = document.getElementById('monitor');
  const glass = document.getElementById('glass');
  const endBox = document.getElementById('end');
  const hint = document.getElementById('hint');

  // KeyboardEvent.code to the USB HID keyboard usage ID of the key: the module's table, read once
  // it is ready (keys before that go nowhere).
  const Usage = {};
  function readKeyCodes(module) {
    if (Object.keys(Usage).length) return;
    for (const pair of module.UTF8ToString(module._WebKeyCodeList()).split(' ')) {
      const [code, usage] = pair.split('=');
      Usage[code] = Number(usage);
    }
  }

  const status = window.pelvan37 = {
    state: 'loading',   // loading, running, waiting (for a key, nothing scheduled), ended
    mode: 0,            // the canvas's picture: 3 text, 19 mode 13h
    frames: 0,          // pictures drawn
    idle: 0,            // times the program began waiting with nothing scheduled
    firstBannerMs: 0,   // performance.now() when the first banner picture was drawn
    exitCode: null, endKind: '', stdout: '',
    keysTaken: () => run && run.module ? run.module._WebKeyTaken() === 1 : false,
    bannerSteps: () => run && run.module ? run.module._WebBannerSteps() : 0,  // column steps so far
    restart: () => start(),
  };

  let moduleBytes = null;
  let run = null;  // the current run of the program

  // A key given by an aid (a tap, an on-screen key): the keyboard's path, no modifier held.
  function press(usage) {
    if (!run || !run.module || !run.live) return;
    aids.key();
    if (run.module._WebKeyDown(usage, 0, 0) === KeyAnswer.Given) run.wake(Wake.ByInput);
  }
  const aids = window.Pelvan37Aids({
    usage: Usage,
    press,
    wake: () => run.wake(Wake.ByInput),
    module: () => run && run.module && run.live ? run.module : null,
    running: () => !!(run && run.module && run.live),
    bannerText: (which) => run.module.UTF8ToString(run.module._WebBannerText(which)),
  });

  // The module as sealed, inflated once from the page's gzip text by the browser's own inflater.
  function decodeModule() {
    if (!moduleBytes) {
      const text = atob(window.Pelvan37Wasm);
      const packed = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) packed[i] = text.charCodeAt(i);
      const inflated = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
      moduleBytes = new Response(inflated).arrayBuffer().then((buffer) => new Uint8Array(buffer));
    }
    return moduleBytes;
  }


  // The bell: the PC speaker's beep, its samples as the program made them. A page may sound
  // only after the user has pressed a key or clicked; between beeps the audio is suspended, so
  // that no audio thread runs while the reader waits.
  let audio = null;
  let sounding = false;
  function bell(beep, beepRate) {
    if (sounding || !window.AudioContext) return;  // the speaker has one tone: no second beep queued
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    try {
      if (!audio) audio = new AudioContext();
    } catch (e) {
      return;
    }
    const buffer = audio.createBuffer(1, beep.length, beepRate);
    const samples = buffer.getChannelData(0);
    for (let i = 0; i < beep.length; ++i) samples[i] = beep[i] / 32768;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.onended = () => {
      sounding = false;
      audio.suspend();
    };
    sounding = true;
    audio.resume().then(() => source.start(), () => { sounding = false; });
  }

  // The program waits for a key with nothing scheduled.
  function idle() {
    status.state = 'waiting';
    ++status.idle;
    aids.idle();
  }

  // One run of the program; the host in the module calls these through Module.page.
  function makeRun() {
    const self = {
      module: null, live: true, sleeper: null, timer: 0, frameAsked: false, untilWoken: false,
      wait(ms, wakeUp) {
        if (!self.live) return;
        self.sleeper = wakeUp;
        self.untilWoken = ms === Wake.UntilWoken;
        if (!self.untilWoken) self.timer = setTimeout(() => self.wake(Wake.AtDeadline), ms);
        else if (!self.frameAsked) idle();
      },
      wake(reason) {
        const wakeUp = self.sleeper;
        if (!wakeUp || !self.live) return;
        self.sleeper = null;
        if (self.timer) clearTimeout(self.timer);
        self.timer = 0;
        status.state = 'running';
        wakeUp(reason);
      },
      // The frame is drawn by the module while the program sleeps on; a program that waits for
      // a key with its picture now drawn is idle.
      requestFrame() {
        if (self.frameAsked || !self.live) return;
        self.frameAsked = true;
        requestAnimationFrame(() => {
          self.frameAsked = false;
          if (!self.live || !self.sleeper) return;
          self.module._WebFrame();
          if (self.untilWoken && self.sleeper) idle();
        });
      },
      // The whole picture, of which only the rectangle x, y, w, h changed since the last one.
      show(rgba, width, height, x, y, w, h) {
        if (!self.live) return;
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
          [x, y, w, h] = [0, 0, width, height];
        }
        context.putImageData(new ImageData(rgba, width, height), 0, 0, x, y, w, h);
        status.mode = width === PcScreen.GraphicsWidth ? PcScreen.GraphicsMode : PcScreen.TextMode;
        aids.mode(status.mode);
        const view = aids.drawing();
        queueMicrotask(() => aids.drawn(view));  // once the picture's rows have come too
        ++status.frames;
        if (status.mode === PcScreen.GraphicsMode && !status.firstBannerMs) status.firstBannerMs = performance.now();
      },
      bell(beep, beepRate) { if (self.live) bell(beep, beepRate); },
      // A line about the run (the failure banner's reason) in the bar's note.
      note(text) { if (self.live) aids.programNote(text); },
      // What the program shows now: its phase and the pager's line (named once it is drawn).
      shows(phase, line) { if (self.live) aids.shows(phase, line); },
      textRow(row, text) { if (self.live) aids.textRow(row, text); },
      textMove(first, count, shift) { if (self.live) aids.textMove(first, count, shift); },
      // The module could not be loaded or stopped short (out of memory, a fault): say so.
      fail(what) {
        if (!self.live) return;
        self.live = false;
        status.state = 'ended';
        status.endKind = 'failed';
        aids.ended();
        document.getElementById('outcome').textContent = 'The reader could not run here: ' + what;
        document.getElementById('stdout').textContent = '';
        hint.hidden = true;
        endBox.hidden = false;
      },
      end(exitCode, kind, text) {
        self.live = false;
        status.state = 'ended';
        status.exitCode = exitCode;
        status.endKind = { [EndKind.RuntimeError]: 'runtime_error', [EndKind.Break]: 'break' }[kind] || 'exit';
        status.stdout = text;
        aids.ended();
        const how = kind === EndKind.Break ? 'Stopped by Ctrl-Break' : kind === EndKind.RuntimeError ? 'Ended with a run-time error'
          : 'The reader has ended';
        document.getElementById('outcome').textContent = how + ' (exit code ' + exitCode + '). ' + aids.endNote(exitCode);
        document.getElementById('stdout').textContent = text.replace(/\r?\n$/, '');
        hint.hidden = true;
        endBox.hidden = false;
        document.getElementById('again').focus();
      },
    };
    return self;
  }

  function start() {
    if (run) run.live = false;
    const current = run = makeRun();
    Object.assign(status, { state: 'loading', exitCode: null, endKind: '', stdout: '' });
    hint.hidden = false;
    endBox.hidden = true;
    aids.started();
    let bytes = null;
    decodeModule().then((inflated) => {
      bytes = inflated;
      if (current !== run) return null;
      return window.Pelvan37Module({
        page: current,
        wasmBinary: bytes,
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
        onAbort: (what) => current.fail(String(what)),
      });
    }).then((module) => {
      if (!module || current !== run) return;
      current.module = module;
      // The program checks its own module: the very bytes this page compiled.
      module['FS_createDataFile']('/proc/self', 'exe', bytes, true, false, false);
      const fault = /^#fail-file-op=(\d+)$/.exec(location.hash);  // the DOS layer's test switch
      if (fault) module._WebFailFileOperation(Number(fault[1]));
      readKeyCodes(module);
      const offered = aids.ready();
      status.state = 'running';
      if (!offered) canvas.focus();
      module.callMain([]);
    }, (error) => current.fail(String(error)));
  }

  function keyDown(event) {
    if (!run || !run.module || !run.live) return;
    if (event.code === 'KeyC' && (event.ctrlKey || event.metaKey) && aids.copying()) return;  // copies the selected text
    // Tab and Shift+Tab move the page's focus, as everywhere on the web, so that a keyboard alone
    // can reach the bar: the pager has no use for Tab, and any other key ends a banner.
    if (event.code === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) return;
    // `/`, which the pager ignores, goes to the Find field while the pager waits.
    if (event.key === '/' && !event.ctrlKey && !event.altKey && !event.metaKey && aids.findKey()) {
      event.preventDefault();
      return;
    }
    aids.key();
    const usage = Usage[event.code] || 0;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const modifiers = (event.ctrlKey && !altGraph ? Modifier.Ctrl : 0) | (event.altKey && !altGraph ? Modifier.Alt : 0) |
      (event.shiftKey ? Modifier.Shift : 0) | (event.getModifierState && event.getModifierState('NumLock') ? Modifier.NumLock : 0) |
      (event.metaKey ? Modifier.Meta : 0);
    const key = event.key || '';
    const codepoint = [...key].length === 1 ? key.codePointAt(0) : 0;
    const taken = run.module._WebKeyDown(usage, modifiers, codepoint);
    if (taken === KeyAnswer.NotTaken) return;
    event.preventDefault();
    if (taken === KeyAnswer.FullScreen) {
      if (!event.repeat) toggleFullScreen();
      return;
    }
    run.wake(Wake.ByInput);
  }
  canvas.addEventListener('keydown', keyDown);
  // The offer to go back to the last place has the focus first: Enter or Space take it, Tab
  // moves on, and any other key goes to the PC as it would on the screen.
  document.getElementById('offer').addEventListener('keydown', (event) => {
    if (['Enter', ' ', 'Tab', 'Shift'].includes(event.key)) return;
    canvas.focus();
    keyDown(event);
  });

  // The wheel: one Up or Down for each notch (a line-sized step of a fine-grained wheel adds up).
  let wheelRest = 0;
  glass.addEventListener('wheel', (event) => {
    if (!run || !run.module || !run.live) return;
    event.preventDefault();
    const notch = event.deltaMode === 1 ? 3 : event.deltaMode === 2 ? 1 / 8 : 100;
    wheelRest += event.deltaY / notch;
    const notches = Math.trunc(wheelRest);
    if (!notches) return;
    wheelRest -= notches;
    aids.key();
    run.module._WebWheel(notches);
    run.wake(Wake.ByInput);
  }, { passive: false });

  // Without the Fullscreen API (a phone's Safari), the monitor fills the page's viewport instead.
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.body.classList.contains('filled')) document.body.classList.remove('filled');
    else if (monitor.requestFullscreen) monitor.requestFullscreen().catch(() => {});
    else document.body.classList.add('filled');
    canvas.focus();
  }
  document.getElementById('unfill').addEventListener('click', toggleFullScreen);
  document.getElementById('full').addEventListener('click', toggleFullScreen);
  document.getElementById('again').addEventListener('click', start);
  monitor.addEventListener('click', () => canvas.focus());
  // Keys reach the PC only while the canvas has the focus: the bar says so when it has not.
  canvas.addEventListener('focus', () => document.body.classList.add('typing'));
  canvas.addEventListener('blur', () => document.body.classList.remove('typing'));

  start();
})();
