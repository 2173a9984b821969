// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the game: the loading bar while the program and its files
// come in, a plain message where the browser has no WebGL 2, the buttons
// for full screen, sound and the session's replay once the game plays, and
// window.brasshold.status(), the HUD's figures as an object, for the
// player's console and the tests.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const loadingText = document.getElementById("loading-text");
  const bar = document.querySelector("#bar div");
  const message = document.getElementById("message");
  const buttons = document.getElementById("buttons");
  const fullscreenButton = document.getElementById("fullscreen");
  const soundButton = document.getElementById("sound");
  const replayButton = document.getElementById("replay");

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

  // The buttons never keep the keyboard: a press does not focus them, and
  // the canvas has the focus back after a click, so Space and Enter stay
  // the game's. Full screen is the canvas's, as F11 in the game makes it:
  // the game draws its 4:3 picture in the middle of the screen, and the
  // buttons are out of sight until Escape leaves it. The sound button is
  // the game's own mute (M), which the settings keep. The replay button
  // downloads the session's replay as recorded to this frame.
  function startButtons(toggleMute, replayFile) {
    for (const button of [fullscreenButton, soundButton, replayButton]) {
      button.addEventListener("mousedown", (event) => event.preventDefault());
      button.addEventListener("click", () => canvas.focus());
    }
    fullscreenButton.addEventListener("click", () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (canvas.requestFullscreen) canvas.requestFullscreen().catch(() => {});
    });
    // The icon follows M too: it is read from the game each frame.
    let muted = null;
    const showSound = () => {
      const now = brasshold.status().muted;
      if (now === muted) return;
      muted = now;
      soundButton.classList.toggle("muted", muted);
      soundButton.setAttribute("aria-pressed", String(muted));
    };
    replayButton.addEventListener("click", () => downloadReplay(replayFile()));
    soundButton.addEventListener("click", () => {
      toggleMute();
      showSound();
    });
    const follow = () => {
      showSound();
      requestAnimationFrame(follow);
    };
    requestAnimationFrame(follow);
    buttons.style.display = "flex";
  }

  // The file at path in the game's folder offered as a download under its
  // own name: a .bhreplay, which brasshold --replay plays on the desktop.
  function downloadReplay(path) {
    if (!path || !Module.FS.analyzePath(path).exists) {
      console.warn("Brasshold: this session is not recorded, there is no replay to download");
      return;
    }
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([Module.FS.readFile(path)], { type: "application/octet-stream" }));
    link.download = path.slice(path.lastIndexOf("/") + 1);
    document.body.appendChild(link);
    link.click();
    link.remove();
    // Kept a while: some browsers read a download's bytes only once it starts.
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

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
          startButtons(Module.cwrap("brasshold_toggle_mute", null, []),
                       Module.cwrap("brasshold_replay_file", "string", []));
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
