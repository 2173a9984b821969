// SPDX-License-Identifier: GPL-3.0-or-later
// The game's page in Debian's Chromium, headless, WebGL 2 drawn by
// SwiftShader on the processor: the first frame comes, nothing is written
// on the console as an error, the canvas shows the cabinet, and holding
// the mouse button drops coins, as do a finger and a controller's bottom
// button, while no touch of one finger or more clears the field. F1 shows
// the controls; P, tapped quicker than a frame, and Pause pause the game
// and let it go on; the page's buttons make the canvas fullscreen and turn
// the game's sound off and on, and leave the keyboard to the game; a
// hidden tab stands still and silent and goes on where it was. Without WebGL 2
// the page says so and loads no program. Prints the figures it measured
// as JSON.
//
// With "long", instead: two minutes of the game's own automatic dropping,
// with no error on the console and the coins' books balanced throughout.
//
// usage: node browser_check.js URL SCREENSHOT.png [long]
"use strict";
const puppeteer = require("puppeteer-core");

const [url, screenshotPath, mode] = process.argv.slice(2);
if (!url || !screenshotPath || (mode !== undefined && mode !== "long")) {
  console.error("usage: node browser_check.js URL SCREENSHOT.png [long]");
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

const status = (page) => page.evaluate(() => window.brasshold.status());

// The game reads its input once a frame: an input is held over a few of
// them, however slowly a busy machine draws them.
async function holdOverFrames(page, frames, press, release) {
  await press();
  await framesPass(page, frames);
  await release();
}

async function framesPass(page, frames) {
  const from = (await status(page)).frame;
  await page.waitForFunction((frame) => window.brasshold.status().frame >= frame, { timeout: 30000, polling: 50 },
                             from + frames);
}

// Until the game's figures pass the test (given arg), or fails saying
// what they were.
async function waitForStatus(page, what, test, arg) {
  try {
    await page.waitForFunction(test, { timeout: 20000, polling: 100 }, arg);
  } catch (error) {
    fail(`${what} (${JSON.stringify(await status(page))})`);
  }
}

// A press held until the game has seen it: for a control that toggles
// something, which a held press toggles once.
async function holdUntil(page, press, release, what, test, arg) {
  await press();
  await waitForStatus(page, what, test, arg);
  await release();
}

// Every coin that came onto the field since a first look is on it still,
// or has left it over the front, off the sides or cleared away.
function booksBalance(first, now) {
  const came = first.coins_on_field + (now.tally.dropped - first.tally.dropped) +
    (now.tally.poured - first.tally.poured);
  const went = now.coins_on_field + (now.tally.won - first.tally.won) + (now.tally.lost - first.tally.lost) +
    (now.tally.cleared - first.tally.cleared);
  return came === went;
}

// A controller the browser lays out as "standard", in place before the
// program asks for any; the test sets window.fakePad's buttons and stick.
function fakeGamepad() {
  const pad = { pressed: new Array(17).fill(false), axes: [0, 0, 0, 0] };
  window.fakePad = pad;
  navigator.getGamepads = () => [{
    id: "Test Pad (STANDARD GAMEPAD)", index: 0, connected: true, mapping: "standard", timestamp: performance.now(),
    axes: pad.axes.slice(),
    buttons: pad.pressed.map((pressed) => ({ pressed, touched: pressed, value: pressed ? 1 : 0 })),
  }];
}

// A finger held on the canvas drops coins as the held button does (while
// it is held: a browser makes mouse events of a touch only once it ends);
// two and three fingers, dragged about, never clear the field.
async function touches(page, box, figures) {
  const x = box.x + box.width / 2, y = box.y + box.height * 0.4;
  const before = await status(page);
  const finger = await page.touchscreen.touchStart(x, y);
  await waitForStatus(page, "a finger held on the canvas dropped no coin",
                      (dropped) => window.brasshold.status().dropped > dropped, before.dropped);
  await finger.move(x + 40, y);
  await finger.end();
  for (const count of [2, 3]) {
    const fingers = [];
    await holdOverFrames(page, 6, async () => {
      for (let i = 0; i < count; ++i) fingers.push(await page.touchscreen.touchStart(x + 60 * i, y + 30 * i));
    }, async () => {
      for (const held of fingers) await held.move(box.x + 20, box.y + box.height - 20);
      for (const held of fingers.splice(0)) await held.end();
    });
  }
  const after = await status(page);
  figures.touch_dropped = after.dropped - before.dropped;
  if (after.tally.cleared !== before.tally.cleared) fail(`touches cleared the field (${JSON.stringify(after)})`);
  const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
  if (scrolled.join() !== "0,0,1") fail(`touches moved or zoomed the page (${scrolled})`);
}

// The controller's bottom button drops coins, and Start pauses and goes on.
// The browser is asked for the controller's state once a frame: a button
// is let go until the game has seen it up.
async function gamepad(page) {
  const before = await status(page);
  const button = async (index, pressed) => {
    await page.evaluate((i, on) => { window.fakePad.pressed[i] = on; }, index, pressed);
    if (!pressed)
      await waitForStatus(page, `the controller's button ${index} stayed down`,
                          () => window.brasshold.status().pad_buttons === 0);
  };
  await holdUntil(page, () => button(0, true), () => button(0, false), "the controller's bottom button dropped no coin",
                  (dropped) => window.brasshold.status().dropped > dropped, before.dropped);
  for (const paused of [true, false])
    await holdUntil(page, () => button(9, true), () => button(9, false),
                    `the controller's Start did not ${paused ? "pause" : "go on"}`,
                    (on) => window.brasshold.status().paused === on, paused);
}

// F1 shows the game's controls and hides them again; the browser's own
// help stays shut. The key is up over a frame between the two presses.
async function controlsScreen(page) {
  const pages = (await page.browser().pages()).length;
  for (const shown of [true, false]) {
    await holdUntil(page, () => page.keyboard.down("F1"), () => page.keyboard.up("F1"),
                    `F1 did not ${shown ? "show" : "hide"} the controls`,
                    (on) => window.brasshold.status().controls_shown === on, shown);
    await framesPass(page, 2);
  }
  if ((await page.browser().pages()).length !== pages) fail("F1 opened a page of the browser's");
}

// The browser's frames, which the game plays its own at: the game's frame
// count stands still through a pause.
async function animationFrames(page, count) {
  await page.evaluate((n) => new Promise((done) => {
    const next = () => (--n <= 0 ? done() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), count);
}

// P pauses and goes on even when tapped quicker than a frame: down and up
// in one task of the page's, which no frame can come between. Pause does
// what P does.
async function pauseKeys(page) {
  for (const paused of [true, false]) {
    await page.evaluate(() => {
      for (const type of ["keydown", "keyup"])
        document.activeElement.dispatchEvent(new KeyboardEvent(type, { code: "KeyP", key: "p", bubbles: true }));
    });
    await waitForStatus(page, `a quick tap of P did not ${paused ? "pause" : "go on"}`,
                        (on) => window.brasshold.status().paused === on, paused);
    await animationFrames(page, 3);
  }
  for (const paused of [true, false]) {
    await holdUntil(page, () => page.keyboard.down("Pause"), () => page.keyboard.up("Pause"),
                    `Pause did not ${paused ? "pause" : "go on"}`,
                    (on) => window.brasshold.status().paused === on, paused);
    await animationFrames(page, 3);
  }
}

// The page's two buttons: the sound button is the game's mute and shows
// it, the fullscreen button covers the screen with the canvas; neither
// keeps the keyboard's focus.
async function pageButtons(page, figures) {
  for (const muted of [true, false]) {
    await page.click("#sound");
    await waitForStatus(page, `the sound button did not turn the sound ${muted ? "off" : "on"}`,
                        (on) => window.brasshold.status().muted === on, muted);
    await page.waitForFunction((on) => document.getElementById("sound").classList.contains("muted") === on,
                               { timeout: 10000 }, muted)
      .catch(() => fail(`the sound button's icon does not show the sound ${muted ? "off" : "on"}`));
    if (!await page.evaluate(() => document.activeElement === window.Module.canvas))
      fail("the sound button kept the keyboard's focus");
    if (muted) {
      figures.buttons_picture = screenshotPath.replace(/\.png$/, "_buttons.png");
      await page.screenshot({ path: figures.buttons_picture });
    }
  }
  await page.click("#fullscreen");
  await page.waitForFunction(() => document.fullscreenElement === window.Module.canvas, { timeout: 10000 })
    .catch(() => fail("the fullscreen button did not make the canvas cover the screen"));
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 10000 })
    .catch(() => fail("the canvas did not leave full screen"));
}

// Another tab in front hides the game's: no frame is played and no sound
// made while it is hidden, and once in front again it goes on from the
// frame it stood at, without playing the frames it missed. A page cannot
// show that nothing happens but by a wait.
async function hiddenTab(browser, page, figures) {
  const audio = () => page.evaluate(() => window.Module.brassholdAudio.context.state);
  figures.audio_before_hiding = await audio();
  if (figures.audio_before_hiding !== "running") fail(`the sound did not start after the clicks (${figures.audio_before_hiding})`);
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, { timeout: 10000, polling: 100 });
  const hiddenAt = (await status(page)).frame;
  await sleep(2000);
  const hidden = { frame: (await status(page)).frame, audio: await audio() };
  if (hidden.frame !== hiddenAt) fail(`the game played ${hidden.frame - hiddenAt} frames in a hidden tab`);
  if (hidden.audio !== "suspended") fail(`the sound went on in a hidden tab (${hidden.audio})`);
  await page.bringToFront();
  await other.close();
  const goesOnAt = await (await page.waitForFunction((frame) => {
    const now = window.brasshold.status().frame;
    return now > frame && now;
  }, { timeout: 20000, polling: "raf" }, hiddenAt)).jsonValue();
  figures.frames_after_showing = goesOnAt - hiddenAt;
  if (goesOnAt - hiddenAt > 10) fail(`the game caught up ${goesOnAt - hiddenAt} frames when shown again`);
  await page.waitForFunction(() => window.Module.brassholdAudio.context.state === "running", { timeout: 10000 })
    .catch(() => fail("the sound did not go on when the tab was shown again"));
}

// The game's own dropping (A) for two minutes: the books of the coins
// balance at every look, as the simulator balances them at a run's end,
// and nothing goes wrong on the console.
async function longPlay(page, errors, figures) {
  // The launcher drops where the cursor aims, which must be on the picture.
  const box = await (await page.$("#canvas")).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.4);
  const first = await status(page);
  await holdUntil(page, () => page.keyboard.down("KeyA"), () => page.keyboard.up("KeyA"),
                  "A did not start the game's own dropping",
                  (dropped) => window.brasshold.status().tally.dropped > dropped, first.tally.dropped);
  const started = Date.now();
  let looks = 0;
  while (Date.now() - started < 120000) {
    await sleep(5000);
    const now = await status(page);
    ++looks;
    if (!booksBalance(first, now)) {
      fail(`the coins' books do not balance: at first ${JSON.stringify(first)}, now ${JSON.stringify(now)}`);
      break;
    }
  }
  const last = await status(page);
  figures.long_play = { seconds: Math.round((Date.now() - started) / 1000), looks, frames: last.frame - first.frame,
                        first, last };
  if (!(last.tally.dropped > first.tally.dropped)) fail(`the game's own dropping dropped nothing (${JSON.stringify(last)})`);
  if (errors.length) fail("errors on the console:\n  " + errors.join("\n  "));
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

    await page.evaluateOnNewDocument(fakeGamepad);
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.brasshold && window.brasshold.firstFrameMs !== null,
                               { timeout: 180000, polling: 250 });
    figures.first_frame_ms = Math.round(await page.evaluate(() => window.brasshold.firstFrameMs));
    const canvas = await page.$("#canvas");
    await canvas.focus();
    if (mode === "long") {
      await longPlay(page, errors, figures);
      await canvas.screenshot({ path: screenshotPath });
      console.log(JSON.stringify(figures));
      return;
    }

    // D takes every coin off the field: the frame time with none.
    await holdOverFrames(page, 3, () => page.keyboard.down("KeyD"), () => page.keyboard.up("KeyD"));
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

    await touches(page, box, figures);
    await gamepad(page);
    await controlsScreen(page);
    await pauseKeys(page);
    await pageButtons(page, figures);
    await hiddenTab(browser, page, figures);
    if (errors.length) fail("errors on the console:\n  " + errors.join("\n  "));
  } finally {
    await browser.close();
  }
  await withoutWebGL2();
  console.log(JSON.stringify(figures));
})().catch((error) => {
  fail(String(error && error.stack || error));
});
