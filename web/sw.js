// The offline copy: every file of one version in one cache, filled whole before the version is
// used and dropped whole when a newer one takes over, so a page never mixes two versions.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'hoist-' + VERSION;

// The files are asked of the server again ("no-cache"), so an older version's copy in the
// browser's HTTP cache never gets into this version's cache; one the page has just downloaded
// is then confirmed (304) rather than downloaded a second time.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('hoist-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) => {
    const lookup = request.mode === 'navigate' ? cache.match('./', { ignoreSearch: true }) : cache.match(request, { ignoreSearch: true });
    return lookup.then((hit) => hit || fetch(request));
  }));
});
