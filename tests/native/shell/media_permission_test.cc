/*
 * Puts each listed feature to permission_granted for both views and both values of the last
 * argument. One combination is granted: audio capture, asked by the main view, with that argument
 * true.
 */
#include "shell/media_permission.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

using shell::AskedFeature;
using shell::AskingView;

TEST(MediaPermission, OnlyTheMicrophoneOfTheMainViewsOwnOrigin) {
  const AskedFeature all[] = {
      AskedFeature::audio_capture,
      AskedFeature::video_capture,
      AskedFeature::audio_video_capture,
      AskedFeature::desktop_video_capture,
      AskedFeature::desktop_audio_video_capture,
      AskedFeature::notifications,
      AskedFeature::geolocation,
      AskedFeature::mouse_lock,
      AskedFeature::other,
  };
  for (AskedFeature feature : all) {
    // Asking for microphone and camera together is a feature of its own and is refused whole, so
    // only the plain audio request sets this.
    const bool microphone = feature == AskedFeature::audio_capture;
    EXPECT_EQ(shell::permission_granted(AskingView::main, feature, true), microphone) << static_cast<int>(feature);
    EXPECT_FALSE(shell::permission_granted(AskingView::main, feature, false)) << static_cast<int>(feature);
    EXPECT_FALSE(shell::permission_granted(AskingView::store_panel, feature, true)) << static_cast<int>(feature);
    EXPECT_FALSE(shell::permission_granted(AskingView::store_panel, feature, false)) << static_cast<int>(feature);
  }
}

}  // namespace
}  // namespace qn
