// SPDX-License-Identifier: GPL-3.0-or-later
// The game's saves in the browser, in Debian's headless Chromium with a
// profile of its own that outlives the browser:
// - the game's own autosave is kept, and sets status()'s last_save_time;
// - a game saved is there again, whole, after a reload;
// - a change of the settings is kept by itself and survives a restart;
// - a browser killed while a save is being committed comes back with the
//   save before it, whole, and no error;
// - a second tab says the game is open elsewhere and loads none, and plays
//   once the first is closed, with the game that tab saved as it closed;
//   the same where the page has no Web Locks and the tabs ask each other;
// - the replay button downloads the session's replay as recorded so far,
//   leaving the keyboard to the game, which the desktop simulator plays;
//   the session ended by closing its tab is kept, and plays to a match.
//
// usage: node saves_check.js URL SIMULATOR
"use strict";
const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const [url, simulator] = process.argv.slice(2);
if (!url || !simulator) {
  console.error("usage: node saves_check.js URL SIMULATOR");
  process.exit(2);
}

function fail(why) {
  console.error("web saves check: " + why);
  process.exitCode = 1;
}

// SwiftShader on two busy cores: a frame may take a tenth of a second, a
// start ten seconds.
const LONG = { timeout: 180000, polling: 250 };

function launch(profile) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: "new",
    userDataDir: profile,
    args: ["--no-sandbox", "--window-size=800,600", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
  });
}

// The whole browser, gone at once as in a crash: every process of its group.
function killHard(browser) {
  const pid = browser.process().pid;
  const gone = new Promise((done) => browser.process().once("exit", done));
  try {
    process.kill(-pid, "SIGKILL");
  } catch (error) {
    browser.process().kill("SIGKILL");
  }
  return gone;
}

async function openGame(browser, page) {
  page = page || await browser.newPage();
  const errors = [];
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.setViewport({ width: 800, height: 600 });
  await page.goto(url, { waitUntil: "load" });
  await waitForGame(page);
  return { page, errors };
}

const waitForGame = (page) => page.waitForFunction(() => window.brasshold && window.brasshold.firstFrameMs !== null, LONG);

// What a save holds that status() shows.
const figures = (status) => status && {
  stock: status.stock, dropped: status.dropped, won: status.won, coins_on_field: status.coins_on_field,
};
const same = (a, b) => JSON.stringify(figures(a)) === JSON.stringify(figures(b));

const status = (page) => page.evaluate(() => window.brasshold.status());

// A key held until the game has played a few frames with it, or until
// until(status) holds when given.
async function pressKey(page, key, until) {
  const at = (await status(page)).frame;
  await page.keyboard.down(key);
  await page.waitForFunction(until || ((frame) => window.brasshold.status().frame >= frame + 3), LONG, at);
  await page.keyboard.up(key);
}

async function dropCoins(page, count) {
  const canvas = await page.$("#canvas");
  const box = await canvas.boundingBox();
  const before = (await status(page)).dropped;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.4);
  await page.mouse.down();
  await page.waitForFunction((enough) => window.brasshold.status().dropped >= enough, LONG, before + count);
  await page.mouse.up();
}

// The page's next commit of the save's files stops after putting so many of
// them and keeps its transaction open for good, as a tab closed in the
// middle of a commit would leave it; window.commitHeld turns true once it
// is there.
const holdCommit = (page, files) => page.evaluate((files) => {
  const put = IDBObjectStore.prototype.put;
  const commit = IDBTransaction.prototype.commit;
  const puts = new WeakMap();
  let held = null;
  IDBObjectStore.prototype.put = function (...args) {
    if (held === this.transaction) return undefined;
    const count = puts.get(this.transaction) || 0;
    if (this.name !== "files" || held || count < files) {
      puts.set(this.transaction, count + 1);
      return put.apply(this, args);
    }
    held = this.transaction;
    // Reads chained one after another keep it open without an end.
    const again = () => { this.count().onsuccess = again; };
    again();
    window.commitHeld = true;
    return undefined;
  };
  IDBTransaction.prototype.commit = function () {
    if (this !== held) commit.call(this);
  };
}, files);

const settingsFile = (page) => page.evaluate(() => {
  const file = "/brasshold/settings.ini";
  return Module.FS.analyzePath(file).exists ? new TextDecoder().decode(Module.FS.readFile(file)) : "";
});

// The game's own autosave, every second of play from a settings.ini put
// into the site's storage before the first visit, is kept by itself.
async function autosaveKept() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "brasshold-autosave-"));
  const browser = await launch(profile);
  try {
    const page = await browser.newPage();
    await page.goto(url + "no-page-here", { waitUntil: "load" });
    await page.evaluate(() => new Promise((resolve, reject) => {
      const opening = indexedDB.open("brasshold", 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore("files");
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const transaction = opening.result.transaction("files", "readwrite");
        transaction.objectStore("files").put(new TextEncoder().encode("autosave_seconds = 1\n"), "settings.ini");
        transaction.oncomplete = () => { opening.result.close(); resolve(); };
        transaction.onabort = () => reject(transaction.error);
      };
    }));
    const errors = [];
    page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
    await page.goto(url, { waitUntil: "load" });
    await waitForGame(page);
    if (!/^autosave_seconds = 1$/m.test(await settingsFile(page))) fail("the settings put in storage were not restored");
    await page.waitForFunction(() => window.brasshold.status().last_save_time > 0, LONG)
      .catch(() => fail("the autosave was not kept: no last_save_time"));
    if (!(await page.evaluate(() => window.brassholdSaves.lastKept)))
      fail("last_save_time was set with no save kept");
    if (errors.length) fail("errors on the console while autosaving:\n  " + errors.join("\n  "));
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The desktop simulator's report of the replay in file, played to its end.
function playReplay(file) {
  const run = childProcess.spawnSync(simulator, ["--replay", file], { encoding: "utf8" });
  const lines = run.stdout.trim().split("\n");
  try {
    return { code: run.status, report: JSON.parse(lines[lines.length - 1]) };
  } catch (error) {
    return { code: run.status, report: null, stderr: run.stderr };
  }
}

// The replay button's download, into a folder of the test's: the file's
// name and bytes, once the browser has written it whole.
async function downloadReplay(browser, page) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "brasshold-download-"));
  try {
    const session = await browser.target().createCDPSession();
    await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
    await page.click("#replay");
    if (!await page.evaluate(() => document.activeElement === window.Module.canvas))
      fail("the replay button kept the keyboard's focus");
    for (let wait = 0; wait < 300; ++wait) {
      const names = fs.readdirSync(folder);
      const done = names.find((name) => name.endsWith(".bhreplay"));
      if (done && !names.some((name) => name.endsWith(".crdownload")))
        return { name: done, bytes: fs.readFileSync(path.join(folder, done)) };
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    fail(`the replay button downloaded no .bhreplay file (${fs.readdirSync(folder)})`);
    return null;
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The replay's bytes played by the desktop simulator: the report, and what
// to say when it did not play as wanted (ended: the session's end is in it
// and must be reached, the same game saved).
function replayPlays(name, bytes, ended) {
  const file = path.join(os.tmpdir(), `brasshold-${process.pid}-${name}`);
  fs.writeFileSync(file, bytes);
  try {
    const { code, report, stderr } = playReplay(file);
    const played = report && report.replay_finished && report.replay_frames > 0 && report.replay_ended === ended &&
      report.replay_matches === ended && code === (ended ? 0 : 1);
    if (!played) fail(`the replay ${name} (${bytes.length} bytes) did not play as ${ended ? "an ended" : "a running"} ` +
                      `session's: exit ${code}, ${report ? JSON.stringify(report) : stderr}`);
    return report;
  } finally {
    fs.rmSync(file, { force: true });
  }
}

(async () => {
  await autosaveKept();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "brasshold-saves-"));
  const seen = {};
  let browser = await launch(profile);
  try {
    // A game saved comes back after a reload: paused, so the save the page
    // makes as it is left holds the same game.
    let { page, errors } = await openGame(browser);
    await dropCoins(page, 4);
    await pressKey(page, "KeyP", () => window.brasshold.status().paused);
    const saved = await page.evaluate(() => {
      const before = window.brasshold.status();
      return window.brassholdSaves.save().then(() => ({ before, after: window.brasshold.status(),
                                                        kept: window.brassholdSaves.lastKept }));
    });
    if (saved.before.last_save_time !== 0 || !(saved.after.last_save_time > 0))
      fail(`last_save_time is not set when the save is committed, and only then (${JSON.stringify(saved)})`);
    if (!same(saved.kept.status, saved.before)) fail(`the save kept is not the game saved (${JSON.stringify(saved)})`);
    await page.reload({ waitUntil: "load" });
    await waitForGame(page);
    const reloaded = await page.evaluate(() => window.brasshold.loadedStatus);
    if (!same(reloaded, saved.before) || !(reloaded.dropped > 0))
      fail(`the reload did not bring the game saved back: ${JSON.stringify(reloaded)}, saved ${JSON.stringify(saved.before)}`);

    // A setting changed is written by the game a second later, and kept.
    await pressKey(page, "KeyM");
    await page.waitForFunction(() => window.brassholdSaves.lastKept !== null, LONG);
    if (!/^mute = true$/m.test(await settingsFile(page))) fail("M did not write mute = true into settings.ini");
    const expected = await page.evaluate(() => window.brassholdSaves.lastKept.status);

    // A save interrupted: more coins, a commit that stops after two files
    // as the tab is hidden behind another, and the whole browser killed
    // there. A hidden tab plays no frame: the game stands as it was left.
    await dropCoins(page, 3);
    await holdCommit(page, 2);
    await browser.newPage();
    await page.waitForFunction(() => window.commitHeld, LONG);
    const interrupted = await status(page);
    if (!(interrupted.dropped > expected.dropped)) fail("the interrupted save holds no other game than the last kept");
    if (errors.length) fail("errors on the console before the kill:\n  " + errors.join("\n  "));
    await killHard(browser);

    browser = await launch(profile);
    ({ page, errors } = await openGame(browser, (await browser.pages())[0]));
    const restarted = await page.evaluate(() => window.brasshold.loadedStatus);
    Object.assign(seen, { saved: figures(saved.before), reloaded: figures(reloaded), interrupted: figures(interrupted),
                          restarted: figures(restarted) });
    if (!same(restarted, expected))
      fail(`after the kill the game is not the last one kept: ${JSON.stringify(restarted)}, kept ${JSON.stringify(expected)}`);
    if (!/^mute = true$/m.test(await settingsFile(page))) fail("the setting did not survive the restart");
    if (errors.length) fail("errors on the console after the kill:\n  " + errors.join("\n  "));

    // A commit the browser refuses half way says so, sets no save time, and
    // the save before it stays whole.
    const refusedSave = await page.evaluate(() => {
      let puts = 0;
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (++puts > 2) throw new DOMException("the disk is full", "QuotaExceededError");
        return put.apply(this, args);
      };
      return window.brassholdSaves.save().then(() => null, () => window.brasshold.status());
    });
    if (!refusedSave || refusedSave.last_save_time !== 0)
      fail(`a refused commit was taken for a save (${JSON.stringify(refusedSave)})`);
    await page.reload({ waitUntil: "load" });
    await waitForGame(page);
    const afterRefusal = await page.evaluate(() => window.brasshold.loadedStatus);
    if (!same(afterRefusal, expected))
      fail(`a refused commit changed the save kept: ${JSON.stringify(afterRefusal)}, kept ${JSON.stringify(expected)}`);
    if (!errors.some((error) => /could not be kept/.test(error))) fail("a refused commit said nothing on the console");

    // A second tab loads no game while the first plays.
    const second = await browser.newPage();
    await second.goto(url, { waitUntil: "load" });
    await second.waitForFunction(() => document.getElementById("message").style.display === "block", LONG);
    const refused = await second.evaluate(() => ({
      message: document.getElementById("message").textContent,
      program: !!document.querySelector('script[src="brasshold.js"]'),
      status: window.brasshold.status(),
    }));
    if (!/already open in another tab/.test(refused.message) || refused.program || refused.status !== null)
      fail(`the second tab does not say plainly that the game is open elsewhere (${JSON.stringify(refused)})`);

    // The session so far downloaded: it plays, to where it was taken.
    await page.bringToFront();
    await dropCoins(page, 2);
    const download = await downloadReplay(browser, page);
    if (download) seen.replay_downloaded = replayPlays(download.name, download.bytes, false).replay_frames;

    // Closed, the first saves as it goes and lets go of its lock as the
    // browser takes the tab down, which may come after close() returns.
    const left = await status(page);
    await page.close({ runBeforeUnload: true });
    for (let attempt = 0; ; ++attempt) {
      await second.reload({ waitUntil: "load" });
      const plays = await second.waitForFunction(() =>
        (window.brasshold.firstFrameMs !== null) || document.getElementById("message").style.display === "block",
        LONG).then(() => second.evaluate(() => window.brasshold.firstFrameMs !== null));
      if (plays) {
        const found = await second.evaluate(() => window.brasshold.loadedStatus);
        if (found.dropped !== left.dropped)
          fail(`the game was not saved as its tab closed: ${JSON.stringify(found)}, closed at ${JSON.stringify(left)}`);
        // The closed session's replay, kept with its end, plays to a match.
        const closed = download && await second.evaluate((name) => {
          const file = "/brasshold/replays/" + name;
          return Module.FS.analyzePath(file).exists ? Array.from(Module.FS.readFile(file)) : null;
        }, download.name);
        if (download && !closed) fail(`the replay ${download.name} of the closed tab's session was not kept`);
        if (closed) seen.replay_closed = replayPlays(download.name, Buffer.from(closed), true).replay_frames;
        break;
      }
      if (attempt === 10) {
        fail("the second tab does not play after the first was closed");
        break;
      }
    }

    // Where the page has no Web Locks, tabs that ask each other: the first
    // plays, the next says so.
    await second.close({ runBeforeUnload: true });
    const openWithoutLocks = async () => {
      const tab = await browser.newPage();
      await tab.evaluateOnNewDocument(() =>
        Object.defineProperty(Navigator.prototype, "locks", { get: () => undefined, configurable: true }));
      await tab.goto(url, { waitUntil: "load" });
      await tab.waitForFunction(() =>
        window.brasshold.firstFrameMs !== null || document.getElementById("message").style.display === "block", LONG);
      return tab.evaluate(() => ({
        locks: navigator.locks !== undefined,
        plays: window.brasshold.firstFrameMs !== null,
        message: document.getElementById("message").textContent,
      }));
    };
    const firstWithout = await openWithoutLocks();
    const secondWithout = await openWithoutLocks();
    if (firstWithout.locks || secondWithout.locks) fail("the tabs opened without Web Locks still had them");
    if (!firstWithout.plays) fail(`without Web Locks the only tab does not play (${JSON.stringify(firstWithout)})`);
    if (secondWithout.plays || !/already open in another tab/.test(secondWithout.message))
      fail(`without Web Locks a second tab plays too (${JSON.stringify(secondWithout)})`);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(JSON.stringify(seen));
})().catch((error) => {
  fail(String(error && error.stack || error));
});
