#include "web/web_js.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, js_store_read_all, (const char* prefixPtr), {
  var prefix = UTF8ToString(prefixPtr);
  if (typeof window === "undefined") return;
  var storage;
  try {
    storage = window.localStorage;
    if (!storage) return;
  } catch (e) {
    console.warn("Kit85: local storage is not available; memory lasts until the page closes (" + e + ")");
    return;
  }
  // The entries under prefix + "page." are the page's own (the program
  // editor's source), not the kit's.
  var found = [];
  for (var i = 0; i < storage.length; i++) {
    var k = storage.key(i);
    if (k !== null && k.lastIndexOf(prefix, 0) === 0 && k.lastIndexOf(prefix + "page.", 0) !== 0) found.push(k);
  }
  found.forEach(function(k) {
    var v = storage.getItem(k);
    if (v === null) return;
    var key = k.substring(prefix.length);
    var kn = lengthBytesUTF8(key) + 1, vn = lengthBytesUTF8(v) + 1;
    var kp = _malloc(kn), vp = _malloc(vn);
    stringToUTF8(key, kp, kn);
    stringToUTF8(v, vp, vn);
    var ok = _kit85_store_restore(kp, vp);
    _free(kp);
    _free(vp);
    if (!ok) console.warn("Kit85: skipped the stored entry " + JSON.stringify(k) + ": it is not one of the kit's");
  });
});

EM_JS(char*, js_store_get, (const char* keyPtr), {
  if (typeof window === "undefined") return 0;
  var v;
  try {
    v = window.localStorage.getItem(UTF8ToString(keyPtr));
  } catch (e) {
    return 0;
  }
  if (v === null) return 0;
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

EM_JS(void, js_store_pending, (), {
  var host = Module.kit85Host;
  if (host && host.storePending) host.storePending();
});

EM_JS(int, js_store_write, (const char* keyPtr, const char* valuePtr), {
  if (typeof window === "undefined") return 1;
  var key = UTF8ToString(keyPtr);
  try {
    window.localStorage.setItem(key, UTF8ToString(valuePtr));
    return 1;
  } catch (e) {
    if (!Module.kit85StoreWarned) {
      Module.kit85StoreWarned = true;
      console.error("Kit85: the browser refused to store memory (" + e + ")");
    }
    return 0;
  }
});

EM_JS(void, js_store_remove, (const char* keyPtr), {
  if (typeof window === "undefined") return;
  try {
    window.localStorage.removeItem(UTF8ToString(keyPtr));
  } catch (e) {
    console.error("Kit85: could not delete a stored entry (" + e + ")");
  }
});

EM_JS(void, js_store_refused, (const char* keysPtr), {
  var host = Module.kit85Host;
  if (host && host.storeRefused) host.storeRefused(UTF8ToString(keysPtr).split("\n").filter(function(k) { return k; }));
});

EM_JS(void, js_store_delete_all, (const char* prefixPtr), {
  if (typeof window === "undefined") return;
  var prefix = UTF8ToString(prefixPtr);
  try {
    var storage = window.localStorage;
    // The page's own entries (prefix + "page.", the program editor's
    // source) are no part of the kit's store and stay.
    var doomed = [];
    for (var i = 0; i < storage.length; i++) {
      var k = storage.key(i);
      if (k !== null && k.lastIndexOf(prefix, 0) === 0 && k.lastIndexOf(prefix + "page.", 0) !== 0) doomed.push(k);
    }
    doomed.forEach(function(k) { storage.removeItem(k); });
  } catch (e) {
    console.error("Kit85: could not delete the stored memory (" + e + ")");
  }
});

EM_JS(void, js_set_volume, (double volume), {
  var host = Module.kit85Host;
  if (host && host.setVolume) host.setVolume(volume);
});

EM_JS(void, js_open_link, (const char* urlPtr), {
  var url = UTF8ToString(urlPtr);
  var host = Module.kit85Host;
  if (host && host.openLink) host.openLink(url);
  else if (typeof window !== "undefined") window.open(url, "_blank", "noopener");
});

EM_JS(void, js_quit, (), {
  var host = Module.kit85Host;
  if (host && host.quit) host.quit();
});

// The page decides whether the developer's log reaches the console.
EM_JS(void, js_debug_log, (const char* linePtr), {
  var host = Module.kit85Host;
  if (host && host.debugLog) host.debugLog(UTF8ToString(linePtr));
});

EM_JS(double, js_prepare_scene, (const char* scenePtr), {
  var host = Module.kit85Host;
  if (!host || !host.prepareScene) return -1;
  return host.prepareScene(UTF8ToString(scenePtr));
});

EM_JS(int, js_begin_load, (const char* scenePtr), {
  var host = Module.kit85Host;
  if (!host || !host.beginLoad) return 0;
  return host.beginLoad(UTF8ToString(scenePtr)) ? 1 : 0;
});

EM_JS(int, js_ad_fills, (const char* kindPtr), {
  var host = Module.kit85Host;
  if (!host || !host.adFills) return 1;
  return host.adFills(UTF8ToString(kindPtr)) ? 1 : 0;
});

EM_JS(void, js_banner_show, (int on), {
  var host = Module.kit85Host;
  if (host && host.showBanner) host.showBanner(!!on);
});

EM_JS(void, js_interstitial_show, (int on), {
  var host = Module.kit85Host;
  if (host && host.showInterstitial) host.showInterstitial(!!on);
});
// clang-format on
