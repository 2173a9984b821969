// SPDX-License-Identifier: GPL-3.0-or-later
// The game's folder (/brasshold: the save set, the statistics, settings.ini)
// kept in the site's IndexedDB, and one tab at a time playing on it.
//
// The game writes its files in the page's memory (MEMFS) as it does on a
// disk; each time it has written them (an autosave, a save asked by the
// page, the settings), the whole folder is copied into IndexedDB in one
// readwrite transaction: IndexedDB commits a transaction whole or not at
// all, so a tab closed or crashed in the middle finds, at the next visit,
// the folder of the last commit, never part of the new one. Before the
// program starts, the folder is put back into MEMFS from there.
//
// The replays (replays/: the last few sessions, the one being played
// among them) are kept beside, in a store of their own: the save's
// commit never waits for them, and each time only the files that have
// grown since are written, in a transaction of their own.
//
// A second tab on the same folder would play the same save as the first
// and each would save over the other's game: the page holds a Web Lock for
// its life, and a tab that cannot have it loads no game (where there are
// no Web Locks, the tabs ask each other over a BroadcastChannel).
"use strict";
(function () {
  const FOLDER = "/brasshold";
  const DATABASE = "brasshold";
  const STORE = "files";  // one record a file, keyed by its path in FOLDER
  const REPLAYS = "replays";  // the folder in FOLDER, and the store: one record a file, keyed by its name
  const LOCK = "brasshold-game";

  let database = null;
  let kept = new Map();     // what the last visit committed, until the program takes it
  let keptReplays = new Map();  // the same of the replays
  const replaySizes = new Map();  // the size of each replay in the store
  let folderFigures = null; // status() as the game was last written into FOLDER

  const saves = {
    // The figures (window.brasshold.status()) of the game the last commit
    // holds, and when it was committed; null before the first.
    lastKept: null,
  };
  window.brassholdSaves = saves;

  function request(what) {
    return new Promise((resolve, reject) => {
      what.onsuccess = () => resolve(what.result);
      what.onerror = () => reject(what.error);
    });
  }

  function openDatabase() {
    // Version 2 added the replays' store beside the files'.
    const opening = indexedDB.open(DATABASE, 2);
    opening.onupgradeneeded = () => {
      for (const store of [STORE, REPLAYS])
        if (!opening.result.objectStoreNames.contains(store)) opening.result.createObjectStore(store);
    };
    return request(opening);
  }

  // The lock, held until the page goes away; false when another tab has it.
  function takeLock() {
    return new Promise((resolve) => {
      navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => {
        resolve(lock !== null);
        return lock ? new Promise(() => {}) : null;
      });
    });
  }

  // Where the page has no Web Locks (served over plain http from another
  // host) the tabs ask each other over a BroadcastChannel instead: a tab
  // that hears within a moment that another plays, or that another asking
  // at the same time asked first, does not play; a tab that plays answers
  // every tab that asks after it, for its life.
  function askOtherTabs() {
    const channel = new BroadcastChannel(LOCK);
    const asked = performance.timeOrigin + performance.now();
    let playing = false;
    let other = false;
    channel.onmessage = ({ data }) => {
      if (typeof data.asking === "number") {
        if (playing) channel.postMessage({ playing: true });
        else if (data.asking < asked) other = true;
      } else if (data.playing) {
        other = true;
      }
    };
    channel.postMessage({ asking: asked });
    return new Promise((resolve) => setTimeout(() => {
      playing = !other;
      if (!playing) channel.close();
      resolve(playing);
    }, 500));
  }

  async function readKept() {
    const reading = database.transaction([STORE, REPLAYS], "readonly");
    const read = async (store, into) => {
      const [keys, contents] = await Promise.all([request(reading.objectStore(store).getAllKeys()),
                                                  request(reading.objectStore(store).getAll())]);
      keys.forEach((key, i) => into.set(key, contents[i]));
    };
    await Promise.all([read(STORE, kept), read(REPLAYS, keptReplays)]);
    for (const [name, bytes] of keptReplays) replaySizes.set(name, bytes.length);
  }

  // Every file under FOLDER but the replays, by its path inside it.
  function readFolder(FS) {
    const files = new Map();
    const walk = (folder, prefix) => {
      for (const name of FS.readdir(folder)) {
        if (name === "." || name === ".." || (folder === FOLDER && name === REPLAYS)) continue;
        const path = folder + "/" + name;
        const mode = FS.stat(path).mode;
        if (FS.isDir(mode)) walk(path, prefix + name + "/");
        else if (FS.isFile(mode)) files.set(prefix + name, FS.readFile(path));
      }
    };
    if (FS.analyzePath(FOLDER).exists) walk(FOLDER, "");
    return files;
  }

  function restore(FS) {
    for (const [path, bytes] of kept) {
      const full = FOLDER + "/" + path;
      FS.mkdirTree(full.slice(0, full.lastIndexOf("/")));
      FS.writeFile(full, bytes);
    }
    if (keptReplays.size) FS.mkdirTree(FOLDER + "/" + REPLAYS);
    for (const [name, bytes] of keptReplays) FS.writeFile(FOLDER + "/" + REPLAYS + "/" + name, bytes);
    kept = new Map();
    keptReplays = new Map();
  }

  // The replays in the store made what the folder holds: a file recorded
  // further (they only grow) or new is put, one the game removed deleted.
  function keepReplays(FS) {
    const folder = FOLDER + "/" + REPLAYS;
    if (!database || !FS.analyzePath(folder).exists) return;
    const sizes = new Map();
    for (const name of FS.readdir(folder))
      if (FS.isFile(FS.stat(folder + "/" + name).mode)) sizes.set(name, FS.stat(folder + "/" + name).size);
    const changed = [...sizes].filter(([name, size]) => replaySizes.get(name) !== size);
    const gone = [...replaySizes.keys()].filter((name) => !sizes.has(name));
    if (!changed.length && !gone.length) return;
    const transaction = database.transaction(REPLAYS, "readwrite");
    const store = transaction.objectStore(REPLAYS);
    transaction.onabort = () => console.error("Brasshold: the replays could not be kept in the browser's storage: " +
                                              transaction.error);
    try {
      for (const name of gone) store.delete(name);
      for (const [name] of changed) store.put(FS.readFile(folder + "/" + name), name);
    } catch (error) {
      transaction.abort();
      return;
    }
    transaction.oncomplete = () => {
      for (const name of gone) replaySizes.delete(name);
      for (const [name, size] of changed) replaySizes.set(name, size);
    };
    if (transaction.commit) transaction.commit();
  }

  // The folder as it stands now, replacing the kept one in one transaction.
  function commit(FS) {
    const files = readFolder(FS);
    const figures = folderFigures;
    return new Promise((resolve, reject) => {
      if (!database) {
        reject(new Error("this browser gives the page no IndexedDB"));
        return;
      }
      const transaction = database.transaction(STORE, "readwrite");
      const store = transaction.objectStore(STORE);
      transaction.oncomplete = () => {
        saves.lastKept = { time: Date.now(), status: figures };
        resolve();
      };
      transaction.onabort = () => reject(transaction.error || new Error("the transaction was aborted"));
      // A request refused (a full disk, a store gone) must not leave the
      // transaction to commit the folder half copied.
      try {
        store.clear();
        for (const [path, bytes] of files) store.put(bytes, path);
      } catch (error) {
        transaction.abort();
        reject(error);
        return;
      }
      // Committed at once, not after the replies come back: a save made as
      // the page goes away has the best chance to land.
      if (transaction.commit) transaction.commit();
    });
  }

  // Takes the lock and reads the kept folder; the program is loaded only
  // when this resolves, and Module then puts the folder back before main().
  // Rejects with the words for the player when another tab plays.
  saves.open = async function (Module) {
    const alone = navigator.locks ? await takeLock() : window.BroadcastChannel ? await askOtherTabs() : true;
    if (!alone) {
      throw new Error("Brasshold is already open in another tab of this browser.\n" +
                      "It plays in one tab at a time, on one save: close this tab, or close " +
                      "the other one and reload this page.");
    }
    try {
      database = await openDatabase();
      await readKept();
    } catch (error) {
      database = null;
      console.error("Brasshold: the browser's storage (IndexedDB) cannot be used, the game will not be kept: " +
                    error);
    }
    Module.preRun = [].concat(Module.preRun || [], () => restore(Module.FS));
    Module.postRun = [].concat(Module.postRun || [], () => {
      // The game as it was loaded, before its first frame: what the
      // folder holds until the game writes it.
      window.brasshold.loadedStatus = folderFigures = window.brasshold.status();
    });
    // Called by the program each time it has written the folder; figures
    // is status() as the game was written, or null when only the settings were.
    Module.keepSaves = (figures) => {
      if (figures) folderFigures = JSON.parse(figures);
      const committing = commit(Module.FS);
      keepReplays(Module.FS);
      committing.then(() => Module._brasshold_save_kept(), (error) => {
        console.error("Brasshold: the game could not be kept in the browser's storage: " + error);
        Module._brasshold_save_not_kept();
      });
      saves.committing = committing;
    };
    // The page saves at once as it is hidden, and ends the session as it is
    // left: the game's own autosave waits for a minute of play, and a
    // hidden tab plays none.
    saves.save = () => {
      saves.committing = null;
      if (!Module._brasshold_save_now || !Module._brasshold_save_now())
        return Promise.reject(new Error("no game is running to save"));
      return saves.committing;
    };
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden") saves.save().catch(() => {});
    });
    window.addEventListener("pagehide", () => {
      if (Module._brasshold_leave) Module._brasshold_leave();
    });
  };
})();
