// SPDX-License-Identifier: GPL-3.0-or-later
// The page's picture of a new game at one of its frames, for comparing
// with the desktop's: headless Chromium at 1024×768, no input, the loop
// paused once the game has played at least FRAMES frames; writes the
// canvas's picture and prints the frame it shows.
//
// usage: node web_picture.js URL FRAMES OUT.png
"use strict";
const { openPage } = require("./web_page.js");

const [url, framesText, png] = process.argv.slice(2);
if (!url || !(Number(framesText) > 0) || !png) {
  console.error("usage: node web_picture.js URL FRAMES OUT.png");
  process.exit(2);
}

(async () => {
  const { page, close } = await openPage();
  try {
    await page.goto(url, { waitUntil: "load" });
    // Paused between two of the browser's frames, so the canvas keeps the
    // picture of the last frame the game played.
    await page.waitForFunction((f) => window.brasshold && window.brasshold.status().frame >= f,
                               { timeout: 600000, polling: "raf" }, Number(framesText));
    const frame = await page.evaluate(() => {
      Module.pauseMainLoop();
      return window.brasshold.status().frame;
    });
    await new Promise((done) => setTimeout(done, 500));
    await (await page.$("#canvas")).screenshot({ path: png });
    console.log(frame);
  } finally {
    await close();
  }
})().catch((error) => {
  console.error("web picture: " + (error && error.stack || error));
  process.exit(1);
});
