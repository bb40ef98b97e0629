// Kit85's service worker: the whole page is kept in one cache so that the kit
// starts and runs with no network at all.
//
// The build writes the list of the page's files and a hash of their contents
// between the two markers below (platform/web/precache.cmake). A new build
// therefore changes this script, the browser installs it as a new worker, and
// the worker replaces the old cache with a complete new one.
const PRECACHE = /* precache:begin */ { version: 'unbuilt', files: [] } /* precache:end */;

const CACHE_PREFIX = 'kit85-';
const CACHE = CACHE_PREFIX + PRECACHE.version;

const base = new URL('./', self.location);
const pageFiles = new Set(PRECACHE.files.map((f) => new URL(f, base).href));
const indexUrl = new URL('index.html', base).href;

// The cache key of a request: the file without its query, a folder as its
// index.html.
function keyOf(url) {
  const u = new URL(url);
  u.search = '';
  u.hash = '';
  if (u.pathname.endsWith('/')) u.pathname += 'index.html';
  return u.href;
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      // Every file is checked with the server: a copy in the browser's HTTP
      // cache is kept only when the server answers 304 to its validator
      // (the copy the page itself has just loaded, on a first visit), so
      // every file of one cache comes from the same build without loading
      // it twice. One missing file fails the install, and the previous
      // worker and its cache stay in charge.
      await cache.addAll([...pageFiles].map((href) => new Request(href, { cache: 'no-cache' })));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

// Fetches a page file again and keeps the new copy, so that an edit on the
// server reaches the cache on the next visit even within one build.
async function refresh(cache, key) {
  try {
    const response = await fetch(key, { cache: 'no-cache' });
    if (response.ok) await cache.put(key, response);
  } catch {
    // Offline: the cached copy stays.
  }
}

// This worker's cache, or null once a newer worker has deleted it: a worker
// that has been replaced must not bring its cache back by writing to it.
async function ownCache() {
  return (await caches.has(CACHE)) ? caches.open(CACHE) : null;
}

async function respond(event) {
  const request = event.request;
  const key = keyOf(request.url);
  const cache = await ownCache();
  const cached = cache && (await cache.match(key));
  if (cached) {
    if (pageFiles.has(key)) event.waitUntil(refresh(cache, key));
    return cached;
  }
  try {
    const response = await fetch(request);
    if (cache && response.ok && pageFiles.has(key)) await cache.put(key, response.clone());
    return response;
  } catch (error) {
    // Offline and not cached: a navigation still gets the kit itself.
    const index = cache && request.mode === 'navigate' && (await cache.match(indexUrl));
    if (index) return index;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(respond(event));
});
