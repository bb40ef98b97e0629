// The browser's side of the web platform: functions written in JavaScript
// (web_js.cpp) that the platform classes call. Text crosses as UTF-8; the
// kit's Latin-1 text is converted with textout first.
//
// They reach the page through `Module.kit85Host`, the object that the page
// hands to the module factory; without a host (a test in Node) they fall
// back to doing nothing or to the plain browser APIs.
#pragma once

extern "C" {

// Local storage: every entry whose key starts with prefix is handed to
// kit85_store_restore. js_store_get gives what local storage holds under
// key (malloc'd UTF-8, for the caller to free) or nullptr. A write that
// the browser refuses returns 0 (told once on the console);
// js_store_refused tells the page (its host's storeRefused) which keys
// were not saved, one a line. A refused delete (of one entry or of all) is
// told on the console. js_store_pending tells the page that the store has
// writes to flush (its host's storePending), once until the next flush.
void js_store_read_all(const char* prefix);
char* js_store_get(const char* key);
int js_store_write(const char* key, const char* value);
void js_store_refused(const char* keys);
void js_store_remove(const char* key);
void js_store_delete_all(const char* prefix);
void js_store_pending();

void js_set_volume(double volume);
void js_open_link(const char* url);
void js_quit();
void js_debug_log(const char* line);

// Asks the page to fetch what the named scene needs; it reports back with
// kit85_load_progress. Returns 0 when nothing needs loading.
int js_begin_load(const char* scene);
// Starts (on the first call) the page's work ahead for a scene and returns
// its progress from 0 to 1, or -1 when the page prepares nothing for it.
double js_prepare_scene(const char* scene);

// House adverts. kind is "banner" or "interstitial"; js_ad_fills says
// whether a load of that kind succeeds.
int js_ad_fills(const char* kind);
void js_banner_show(int on);
void js_interstitial_show(int on);

}
