// Runs inside the program's module before it starts: the page's file store
// in IndexedDB as the program's working folder, and a watch on the files the
// program writes, so that each saved file is kept and offered as a download.
/* global Module, FS, IDBFS, addRunDependency, removeRunDependency */
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var STORE = '/store';
  // Only the program's own writes are watched: not the page's built-in files
  // put in place before it starts, nor files the page adds for the person.
  var watching = false;
  FS.mkdir(STORE);
  FS.mount(IDBFS, {}, STORE);
  FS.chdir(STORE);

  // One transfer between memory and IndexedDB at a time, in order.
  var chain = Promise.resolve();
  function sync(populate) {
    chain = chain.then(function () {
      return new Promise(function (resolve) {
        FS.syncfs(populate, function (error) {
          if (error) Module.webPage.storeError(error);
          resolve();
        });
      });
    });
    return chain;
  }
  Module.storeDir = STORE;
  Module.syncStore = function () { return sync(false); };
  // A file the page itself puts in the store (one the person gave it).
  Module.putFile = function (path, bytes) {
    var was = watching;
    watching = false;
    try {
      FS.writeFile(path, bytes);
    } finally {
      watching = was;
    }
    return sync(false);
  };

  addRunDependency('store');
  sync(true).then(function () {
    Module.webPage.storeReady();
    removeRunDependency('store');
  });

  // Files the program has written and closed, by path. A file written under
  // one name and then renamed (a safe replacement) counts under its new name;
  // one removed again is forgotten. They are handed to the page once the
  // program lets the browser run, which it does when it next waits.
  var written = new Set();
  var handOver = false;
  var initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    watching = true;
    if (initialized) initialized();
  };
  function regular(path) {
    try { return FS.isFile(FS.stat(path).mode); } catch (e) { return false; }
  }
  function scheduleHandOver() {
    if (handOver) return;
    handOver = true;
    queueMicrotask(function () {
      handOver = false;
      var paths = Array.from(written).filter(regular);
      written.clear();
      if (paths.length === 0) return;
      sync(false).then(function () {
        paths.forEach(function (path) {
          Module.webPage.fileSaved(path, FS.readFile(path));
        });
      });
    });
  }
  function canonical(path) {
    try { return FS.lookupPath(path).path; } catch (e) { return null; }
  }
  var write = FS.write;
  FS.write = function (stream) {
    var n = write.apply(this, arguments);
    if (watching && stream.path && !stream.path.startsWith('/dev/')) stream.wroteBytes = true;
    return n;
  };
  var close = FS.close;
  FS.close = function (stream) {
    var wrote = stream.wroteBytes === true, path = stream.path;
    close.apply(this, arguments);
    if (wrote) {
      written.add(path);
      scheduleHandOver();
    }
  };
  var rename = FS.rename;
  FS.rename = function (from, to) {
    var source = canonical(from);
    rename.apply(this, arguments);
    if (source !== null && written.delete(source)) written.add(canonical(to));
  };
  var unlink = FS.unlink;
  FS.unlink = function (path) {
    var gone = canonical(path);
    unlink.apply(this, arguments);
    written.delete(gone);
  };
});
