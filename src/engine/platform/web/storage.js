// The page's data directory (/data): stored settings and the analytics stream, kept in the
// browser's IndexedDB through emscripten's IDBFS. It is read before main() runs; every write or
// rename in it (the settings' flush ends with one, each analytics line is one) is copied back to
// IndexedDB soon after, one copy at a time. A store that cannot be read leaves the directory
// empty, and the game starts from its defaults. window.spellrunStore tells a test how many copies
// have finished and whether one is running or due.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/data';
  // Reading the store writes every file into the directory; copying back before that is done
  // would drop from IndexedDB what was not yet read.
  var copy = { running: false, wanted: false, loading: true, finished: 0 };
  window.spellrunStore = copy;

  function persist() {
    if (copy.running) {
      copy.wanted = true;
      return;
    }
    copy.running = true;
    copy.wanted = false;
    FS.syncfs(false, function (error) {
      copy.running = false;
      copy.finished += 1;
      if (error) console.warn('spellrun: the stored data could not be saved: ' + error);
      if (copy.wanted) persist();
    });
  }

  function schedule(path) {
    if (copy.loading || typeof path !== 'string' || path.indexOf(dir + '/') !== 0) return;
    if (copy.wanted && !copy.running) return;  // a copy is already due
    copy.wanted = true;
    setTimeout(function () {
      if (copy.wanted && !copy.running) persist();
    }, 0);
  }

  var write = FS.write;
  FS.write = function (stream) {
    var written = write.apply(this, arguments);
    schedule(stream && stream.path);
    return written;
  };
  var rename = FS.rename;
  FS.rename = function (from, to) {
    rename.apply(this, arguments);
    schedule(to);
  };

  FS.mkdir(dir);
  try {
    FS.mount(IDBFS, {}, dir);
  } catch (error) {
    console.warn('spellrun: no stored data in this browser, progress lasts until the page closes: ' + error);
    copy.loading = false;
    return;
  }
  addRunDependency('spellrun-data');
  FS.syncfs(true, function (error) {
    if (error) console.warn('spellrun: the stored data could not be read, starting afresh: ' + error);
    copy.loading = false;
    removeRunDependency('spellrun-data');
  });
});
