/*
 * Maps each permission request of the engine to the rule's own feature names, judges it with the
 * view and the asking origin, and sets the answer on the same page at once.
 */
#include "shell/page_permission.h"

namespace qn::shell {

AskedFeature asked_feature(QWebEnginePage::Feature feature) {
  switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
      return AskedFeature::audio_capture;
    case QWebEnginePage::MediaVideoCapture:
      return AskedFeature::video_capture;
    case QWebEnginePage::MediaAudioVideoCapture:
      return AskedFeature::audio_video_capture;
    case QWebEnginePage::DesktopVideoCapture:
      return AskedFeature::desktop_video_capture;
    case QWebEnginePage::DesktopAudioVideoCapture:
      return AskedFeature::desktop_audio_video_capture;
    case QWebEnginePage::Notifications:
      return AskedFeature::notifications;
    case QWebEnginePage::Geolocation:
      return AskedFeature::geolocation;
    case QWebEnginePage::MouseLock:
      return AskedFeature::mouse_lock;
  }
  // A feature the switch does not name ends here, and the rule denies it.
  return AskedFeature::other;
}

void answer_permissions(QWebEnginePage* page, AskingView view, bool (*own_origin)(const QUrl&)) {
  // The page is also the receiver, so the connection ends with it and the captured pointer is not
  // used afterwards.
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                   [page, view, own_origin](const QUrl& origin, QWebEnginePage::Feature feature) {
                     // With a null check no origin counts as own, so even the microphone is
                     // denied.
                     const bool own = own_origin != nullptr && own_origin(origin);
                     const bool granted = permission_granted(view, asked_feature(feature), own);
                     page->setFeaturePermission(
                         origin, feature,
                         granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
                   });
}

}  // namespace qn::shell
