// The page's SHA-256 for the seal check (an Emscripten JS library): the browser's own digest
// (SubtleCrypto), awaited through Asyncify. Returns 1 with the digest written, 0 when the
// browser gives none (a page served over plain HTTP has no SubtleCrypto).
mergeInto(LibraryManager.library, {
  SealSha256__deps: ['$Asyncify'],
  SealSha256: function (data, length, digest) {
    return Asyncify.handleSleep(function (wakeUp) {
      if (!globalThis.crypto || !crypto.subtle) {
        wakeUp(0);
        return;
      }
      crypto.subtle.digest('SHA-256', HEAPU8.slice(data, data + length)).then(function (hash) {
        HEAPU8.set(new Uint8Array(hash), digest);
        wakeUp(1);
      }, function () { wakeUp(0); });
    });
  },
});
