// The web host's calls into the page (an Emscripten JS library): waiting, showing a picture,
// the bell and the end. Module.page is the page's side of one run of the program; the names in it
// are quoted, as the glue is minified and the page's script is not.
mergeInto(LibraryManager.library, {
  // Yields to the browser until the timer (ms >= 0) or a key wakes it.
  WebWait__deps: ['$Asyncify'],
  WebWait: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) { Module['page']['wait'](ms, wakeUp); });
  },
  // The program has ended: it sleeps for good, and the page lets go of this run.
  WebHold__deps: ['$Asyncify'],
  WebHold: function () {
    Asyncify.handleSleep(function () {});
  },
  WebRequestFrame: function () { Module['page']['requestFrame'](); },
  WebShow: function (rgba, width, height, x, y, w, h) {
    Module['page']['show'](new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height, x, y, w, h);
  },
  WebBell: function (samples, count, rate) { Module['page']['bell'](HEAP16.slice(samples >> 1, (samples >> 1) + count), rate); },
  WebNote: function (text) { Module['page']['note'](UTF8ToString(text)); },
  WebShows: function (phase, line) { Module['page']['shows'](phase, line); },
  WebTextRow: function (row, text, length) { Module['page']['textRow'](row, UTF8ToString(text, length)); },
  WebTextMove: function (first, count, shift) { Module['page']['textMove'](first, count, shift); },
  WebEnd: function (exitCode, kind, text, length) {
    Module['page']['end'](exitCode, kind, UTF8ToString(text, length));
  },
});
