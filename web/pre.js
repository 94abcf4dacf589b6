// Put before the game's runtime (hoist.js): what the module needs from where it runs.
/* global Module, FS, NODEFS, IDBFS, MEMFS, ENV, addRunDependency, removeRunDependency */
var hoistInNode = typeof process === 'object' && typeof process.versions === 'object' &&
    typeof process.versions.node === 'string' && typeof window === 'undefined';
Module.preRun = Module.preRun || [];

if (hoistInNode) {
  // The command line under Node: the same options as the desktop's, on the machine's own
  // folders (each top-level folder mounted where it is) and its environment.
  Module.wasmBinary = require('fs').readFileSync(require('path').join(__dirname, 'hoist.wasm'));
  Module.preRun.push(function () {
    var fs = require('fs');
    fs.readdirSync('/').forEach(function (name) {
      if (name === 'dev' || name === 'proc' || name === 'sys') return;
      try {
        if (!fs.statSync('/' + name).isDirectory()) return;
      } catch (e) {
        return;
      }
      try { FS.mkdir('/' + name); } catch (e) { /* there already */ }
      FS.mount(NODEFS, { root: '/' + name }, '/' + name);
    });
    FS.chdir(process.cwd());
    Object.keys(process.env).forEach(function (k) { ENV[k] = process.env[k]; });
  });
} else {
  // In the page: WebGL2 is OpenGL ES 3.0, and the profile lives in the browser's IndexedDB,
  // read into /profile before the game starts and written back as it changes (saveProfile).
  Module.preRun.push(function () {
    ENV.HOIST_GL = 'es';
    ENV.XDG_DATA_HOME = '/profile';
    if (Module.language) ENV.LANG = Module.language;
    FS.mkdir('/profile');
    FS.mount(IDBFS, {}, '/profile');
    // Every write to a file of the profile marks it for the next save.
    var stream = MEMFS.ops_table.file.stream;
    var write = stream.write;
    stream.write = function (s) {
      if (s.path && s.path.indexOf('/profile/') === 0) Module.profileDirty = true;
      return write.apply(this, arguments);
    };
    addRunDependency('profile');
    var started = performance.now();
    FS.syncfs(true, function (err) {
      Module.profileLoadMs = performance.now() - started;
      if (err && Module.saveFailed) Module.saveFailed('the stored profile could not be read: ' + err);
      removeRunDependency('profile');
    });
  });

  // Writes the profile's files to IndexedDB if they changed (or `always`); `done(error)`.
  // One save at a time: a change during a save is written by the next.
  Module.saveProfile = function (always, done) {
    done = done || function () {};
    if (Module.saving) {
      Module.saveAgain = true;
      return done(null);
    }
    if (!always && !Module.profileDirty) return done(null);
    Module.profileDirty = false;
    Module.saving = true;
    var started = performance.now();
    FS.syncfs(false, function (err) {
      Module.saving = false;
      Module.lastSaveMs = performance.now() - started;
      if (err) Module.profileDirty = true;
      if (Module.saveAgain) {
        Module.saveAgain = false;
        Module.profileDirty = true;
      }
      done(err || null);
    });
  };
}
