#include "web/web_platform.h"

#include "text/text_out.h"
#include "web/web_js.h"

namespace web {

void WebPlatform::SetVolume(float volume) {
  volume_ = volume;
  js_set_volume(volume);
}

void WebPlatform::OpenLink(std::string_view url) { js_open_link(textout::Utf8(url).c_str()); }

void WebPlatform::Quit() { js_quit(); }

void WebPlatform::DebugLog(std::string_view line) { js_debug_log(textout::Utf8(line).c_str()); }

float WebPlatform::PrepareScene(const std::string& scene) {
  return static_cast<float>(js_prepare_scene(scene.c_str()));
}

}  // namespace web
