// SPDX-License-Identifier: GPL-3.0-or-later
// The game's page in Debian's Chromium, headless, WebGL 2 drawn by
// SwiftShader on the processor: the first frame comes, nothing is written
// on the console as an error, the canvas shows the cabinet, and holding
// the mouse button drops coins. Without WebGL 2 the page says so and loads
// no program. Prints the figures it measured as JSON.
//
// usage: node browser_check.js URL SCREENSHOT.png
"use strict";
const puppeteer = require("puppeteer-core");

const [url, screenshotPath] = process.argv.slice(2);
if (!url || !screenshotPath) {
  console.error("usage: node browser_check.js URL SCREENSHOT.png");
  process.exit(2);
}

function fail(why) {
  console.error("web browser check: " + why);
  process.exitCode = 1;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The picture's pixels, read back by the browser itself from the PNG the
// screenshot gave: how many are not black, and how many colours there are.
async function pictureFacts(page, png) {
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = "data:image/png;base64," + base64;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    let lit = 0;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 48) ++lit;
      colours.add((pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | pixels[i + 2] >> 3);
    }
    return { width: image.width, height: image.height, lit: lit / (pixels.length / 4), colours: colours.size };
  }, Buffer.from(png).toString("base64"));
}

// Game frames a second over a stretch of real time, and the time each took.
async function frameTime(page, seconds) {
  const before = await page.evaluate(() => [window.brasshold.status().frame, performance.now()]);
  await sleep(seconds * 1000);
  const after = await page.evaluate(() => [window.brasshold.status().frame, performance.now()]);
  const frames = after[0] - before[0];
  return frames > 0 ? (after[1] - before[1]) / frames : null;
}

function launch(args) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: "new",
    args: ["--no-sandbox", "--window-size=800,600", ...args],
  });
}

async function withoutWebGL2() {
  const browser = await launch(["--disable-webgl2"]);
  try {
    const page = await browser.newPage();
    await page.goto(url, { waitUntil: "load" });
    const shown = await page.evaluate(() => ({
      message: document.getElementById("message").textContent,
      program: !!document.querySelector('script[src="brasshold.js"]'),
    }));
    if (!/WebGL 2/.test(shown.message) || shown.program)
      fail(`without WebGL 2 the page does not say so plainly (${JSON.stringify(shown)})`);
  } finally {
    await browser.close();
  }
}

(async () => {
  const browser = await launch(["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]);
  const figures = {};
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    const errors = [];
    page.on("console", (message) => {
      if (message.type() === "error") errors.push(message.text());
    });
    page.on("pageerror", (error) => errors.push(String(error)));

    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.brasshold && window.brasshold.firstFrameMs !== null,
                               { timeout: 180000, polling: 250 });
    figures.first_frame_ms = Math.round(await page.evaluate(() => window.brasshold.firstFrameMs));

    // D takes every coin off the field: the frame time with none.
    const canvas = await page.$("#canvas");
    await canvas.focus();
    // The game reads the keys once a frame: D is held over a few of them,
    // however slowly a busy machine draws them.
    const pressedAt = await page.evaluate(() => window.brasshold.status().frame);
    await page.keyboard.down("KeyD");
    await page.waitForFunction((frame) => window.brasshold.status().frame >= frame + 3, { timeout: 20000 }, pressedAt);
    await page.keyboard.up("KeyD");
    await page.waitForFunction(() => window.brasshold.status().coins_on_field === 0, { timeout: 20000, polling: 100 })
      .catch(() => fail("D left coins on the field"));
    figures.frame_ms_0_coins = await frameTime(page, 10);

    const shot = await canvas.screenshot({ path: screenshotPath });
    const picture = await pictureFacts(page, shot);
    figures.picture = picture;
    // The cabinet fills most of the 4:3 picture with many colours; a blank
    // or cleared canvas has one.
    if (picture.lit < 0.3 || picture.colours < 200)
      fail(`the canvas does not show the cabinet (${JSON.stringify(picture)})`);

    // Holding the button drops a coin every few frames.
    const box = await canvas.boundingBox();
    const before = await page.evaluate(() => window.brasshold.status());
    await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.4);
    await page.mouse.down();
    await sleep(4000);
    await page.mouse.up();
    await sleep(500);
    const after = await page.evaluate(() => window.brasshold.status());
    figures.dropped = after.dropped - before.dropped;
    figures.status = after;
    if (!(after.dropped > before.dropped)) fail(`holding the mouse button dropped no coin (${JSON.stringify(after)})`);
    if (errors.length) fail("errors on the console:\n  " + errors.join("\n  "));
  } finally {
    await browser.close();
  }
  await withoutWebGL2();
  console.log(JSON.stringify(figures));
})().catch((error) => {
  fail(String(error && error.stack || error));
});
