// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the game: the loading bar while the program and its files
// come in, a plain message where the browser has no WebGL 2, and
// window.brasshold.status(), the HUD's figures as an object, for the
// player's console and the tests.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const loadingText = document.getElementById("loading-text");
  const bar = document.querySelector("#bar div");
  const message = document.getElementById("message");

  function show(text) {
    loading.style.display = "none";
    message.textContent = text;
    message.style.display = "block";
  }

  const brasshold = { firstFrameMs: null, status: () => null };
  window.brasshold = brasshold;

  if (!document.createElement("canvas").getContext("webgl2")) {
    show("Brasshold needs WebGL 2, which this browser does not offer or has turned off.\n" +
         "A recent Firefox, Chromium or Safari with hardware acceleration on has it.");
    return;
  }

  // The right button is the game's: no menu over the canvas.
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  // Emscripten reads its settings from this object, and says how far the
  // downloads are with "what (done/total)".
  window.Module = {
    canvas: canvas,
    setStatus(text) {
      const parts = /\((\d+(\.\d+)?)\/(\d+)\)/.exec(text);
      if (parts) bar.style.width = (100 * parts[1] / parts[3]) + "%";
      if (text) loadingText.textContent = text.replace(/\(.*\)/, "").trim() || "Loading…";
    },
    showMessage(caption, text) { show(caption + "\n\n" + text); },
    onRuntimeInitialized() {
      const status = Module.cwrap("brasshold_status", "string", []);
      brasshold.status = () => JSON.parse(status());
      // The first frame is there once the game has counted one.
      const watch = () => {
        if (brasshold.status().frame > 0) {
          brasshold.firstFrameMs = performance.now();
          loading.style.display = "none";
          canvas.focus();
        } else {
          requestAnimationFrame(watch);
        }
      };
      requestAnimationFrame(watch);
    },
    onAbort(what) { show("Brasshold stopped: " + what); },
  };
  // The program comes once this tab may play and its kept folder is read.
  brassholdSaves.open(Module).then(() => {
    const script = document.createElement("script");
    script.src = "brasshold.js";
    document.body.appendChild(script);
  }, (refusal) => show(refusal.message));
})();
