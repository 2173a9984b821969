// SPDX-License-Identifier: GPL-3.0-or-later
// The page in Debian's headless Chromium (WebGL 2 on SwiftShader), timed as
// the desktop's window is timed: a new game's field laid with so many coins
// (as brasshold-sim --scenario field:N lays it), one second of game time to
// settle, 15 frames more, then 90 frames, three seconds of Normal's time,
// timed by the wall clock. Also the bytes the page downloaded and the time
// from the start of its load to its first frame. One browser, with a
// profile of its own, for each run; prints one JSON line a run.
//
// usage: node web_frames.js URL RUNS COINS...
"use strict";
const { openPage } = require("./web_page.js");

const [url, runsText, ...coinsText] = process.argv.slice(2);
const runs = Number(runsText);
const fields = coinsText.map(Number);
if (!url || !(runs > 0) || !fields.length || fields.some((n) => !(n >= 0))) {
  console.error("usage: node web_frames.js URL RUNS COINS...");
  process.exit(2);
}

const SETTLE_FRAMES = 30 + 15;
const TIMED_FRAMES = 90;

// The game's frame counter and the page's clock, once the counter has
// reached frame: polled at every picture the browser shows.
function frameReached(page, frame) {
  return page
    .waitForFunction((f) => window.brasshold.status().frame >= f, { timeout: 600000, polling: "raf" }, frame)
    .then(() => page.evaluate(() => [window.brasshold.status().frame, performance.now()]));
}

async function run() {
  const { page, close } = await openPage();
  const result = { download_bytes: 0 };
  try {
    const network = await page.createCDPSession();
    await network.send("Network.enable");
    await network.send("Network.setCacheDisabled", { cacheDisabled: true });
    network.on("Network.loadingFinished", (event) => { result.download_bytes += event.encodedDataLength; });
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.brasshold && window.brasshold.firstFrameMs !== null,
                               { timeout: 600000, polling: 100 });
    result.first_frame_ms = Math.round(await page.evaluate(() => window.brasshold.firstFrameMs));
    result.fields = [];
    for (const coins of fields) {
      const start = await page.evaluate((n) => {
        Module._brasshold_bench_field(n);
        return window.brasshold.status().frame;
      }, coins);
      const from = await frameReached(page, start + SETTLE_FRAMES);
      const to = await frameReached(page, from[0] + TIMED_FRAMES);
      const status = await page.evaluate(() => window.brasshold.status());
      result.fields.push({
        coins,
        coins_at_end: status.coins_on_field,
        frames: to[0] - from[0],
        frame_ms: Number(((to[1] - from[1]) / (to[0] - from[0])).toFixed(1)),
      });
    }
  } finally {
    await close();
  }
  return result;
}

(async () => {
  for (let n = 0; n < runs; ++n) console.log(JSON.stringify(await run()));
})().catch((error) => {
  console.error("web frames: " + (error && error.stack || error));
  process.exit(1);
});
