// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's benchmarks share: Debian's headless Chromium with WebGL 2
// on SwiftShader and a profile of its own, and one page in it at 1024×768,
// the desktop window's size. close() ends the browser and drops the profile.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require(path.join(__dirname, "../tests/web/node_modules/puppeteer-core"));

async function openPage() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "brasshold-bench-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: "new",
    userDataDir: profile,
    args: ["--no-sandbox", "--window-size=1024,768", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 768 });
    return { page, close };
  } catch (error) {
    await close();
    throw error;
  }
}

module.exports = { openPage };
