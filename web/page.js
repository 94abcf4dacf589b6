// The page around the game's module: the profile's lock and saving, the back gesture, sound,
// installing and the hooks the browser test uses (window.hoist).
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const splash = document.getElementById('splash');
  const bar = document.querySelector('#bar div');
  const message = document.getElementById('message');
  const banner = document.getElementById('banner');
  const hoist = (window.hoist = { ready: false, frames: 0, refused: false, exitStatus: null });

  function showMessage(text) {
    message.textContent = text;
    message.style.display = 'block';
    splash.style.display = 'none';
  }

  // Saves: a failed one stays on screen until a later one goes through.
  function saved(err) {
    if (err) {
      hoist.saveError = String(err.message || err);
      banner.textContent = (navigator.language.startsWith('zh') ? '进度未能保存，稍后重试：' :
        'Progress could not be saved in this browser; trying again: ') + hoist.saveError;
      banner.style.display = 'block';
    } else if (banner.style.display === 'block' && !Module.profileDirty) {
      banner.style.display = 'none';
      hoist.saveError = null;
    }
  }

  // One tab plays the profile: the lock is held for as long as the page lives.
  function lockProfile() {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((resolve) => {
      navigator.locks.request('hoist-profile', { ifAvailable: true }, (lock) => {
        resolve(!!lock);
        if (lock) return new Promise(() => {});
        return undefined;
      });
    });
  }

  function unlockSound() {
    const context = Module.SDL2 && Module.SDL2.audioContext;
    if (context && context.state === 'suspended') context.resume();
  }

  function arguments_() {
    const args = ['--window', Math.round(innerWidth) + 'x' + Math.round(innerHeight)];
    if (params.get('scene')) args.push('--scene', params.get('scene'));
    if (params.get('lang')) args.push('--lang', params.get('lang'));
    return args;
  }

  async function start() {
    const held = await lockProfile();
    hoist.refused = !held;
    window.Module = {
      canvas,
      arguments: arguments_(),
      profileLockHeld: held,
      language: navigator.language.startsWith('zh') ? 'zh_CN.UTF-8' : 'en_US.UTF-8',
      showMessage,
      saveFailed: saved,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      setStatus: (text) => {
        const m = /\((\d+)\/(\d+)\)/.exec(text || '');
        if (m) bar.style.width = (100 * Number(m[1])) / Math.max(1, Number(m[2])) + '%';
      },
      onRuntimeInitialized: () => {
        hoist.runtimeMs = performance.now();
        // ?hold: no frame runs until the test steps them (hoist.step), from the very first.
        if (params.has('hold')) Module._hoist_web_hold(1);
      },
      postRun: [() => {
        hoist.ready = true;
        // The game draws from the next animation frame on (its first: Module.firstFrameMs).
        requestAnimationFrame(() => { if (!hoist.refused) splash.style.display = 'none'; });
        setInterval(() => Module.saveProfile(false, saved), 1000);
      }],
      onAbort: (what) => showMessage('Hoist stopped: ' + what),
    };
    // Leaving or hiding the page: whatever waits goes to the store's files and to IndexedDB now.
    const flush = () => {
      if (!hoist.ready || !Module._hoist_web_flush) return;
      Module._hoist_web_flush();
      Module.saveProfile(true, saved);
    };
    addEventListener('pagehide', flush);
    document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') flush(); });
    // The browser's back gesture is the game's back key (its quit dialog); the page stays.
    history.pushState({ hoist: true }, '');
    addEventListener('popstate', () => {
      history.pushState({ hoist: true }, '');
      if (hoist.ready && Module._hoist_web_back) Module._hoist_web_back();
    });
    for (const kind of ['pointerdown', 'touchstart', 'keydown'])
      addEventListener(kind, unlockSound, { capture: true, passive: true });

    Object.assign(hoist, {
      hold: (on) => Module._hoist_web_hold(on ? 1 : 0),
      // Runs n frames at once and resolves at the next animation frame, which the browser gives
      // once the drawn frame is on the screen. Without the wait a software rasteriser fell one
      // frame (a fifth of a second at 1080 x 2340) behind at every batch, and the next page on
      // the tab waited for it to catch up: 18 s after Scene_1's test, before its scripts ran.
      // (A tab in the background gets no animation frames: then it resolves after 5 s.)
      step: (n) => {
        const run = Module._hoist_web_step(n);
        return new Promise((resolve) => {
          requestAnimationFrame(() => resolve(run));
          setTimeout(() => resolve(run), 5000);
        });
      },
      state: () => JSON.parse(Module.UTF8ToString(Module._hoist_web_state())),
      centre: (path) => {
        const text = Module.ccall('hoist_web_centre', 'string', ['string'], [path]);
        return text ? JSON.parse(text) : null;
      },
      save: () => new Promise((resolve) => { Module._hoist_web_flush(); Module.saveProfile(true, resolve); }),
    });
    for (const src of ['hoist-data.js', 'hoist.js']) {
      const script = document.createElement('script');
      script.src = src;
      script.async = false;
      document.body.appendChild(script);
    }
  }

  if ('serviceWorker' in navigator && isSecureContext)
    navigator.serviceWorker.register('sw.js').catch((err) => console.warn('no offline copy: ' + err));
  start();
})();
