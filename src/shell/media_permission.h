#pragma once
// What the web engine may be granted when a page asks for a device or a browser feature. The one
// thing ever granted is the microphone (audio capture alone) to the main view while it shows its
// own origin, which the page asks for only after the player clicks to call. Camera, screen,
// notifications, location, pointer lock and anything else are denied, and the store panel, which
// shows the store's web pages, is granted nothing at all.
#include <string_view>

namespace qn::shell {

enum class AskingView { main, store_panel };

enum class AskedFeature {
  audio_capture,
  video_capture,
  audio_video_capture,
  desktop_video_capture,
  desktop_audio_video_capture,
  notifications,
  geolocation,
  mouse_lock,
  other,
};

// `own_origin` is whether the asking origin is the main view's own (the app scheme's host).
[[nodiscard]] inline bool permission_granted(AskingView view, AskedFeature feature, bool own_origin) {
  return view == AskingView::main && own_origin && feature == AskedFeature::audio_capture;
}

}  // namespace qn::shell
