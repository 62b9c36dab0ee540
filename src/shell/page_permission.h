#pragma once
// Answers a page's permission requests in a view of the shell by the rule of media_permission.h;
// every request gets an answer, so none stays pending.
#include <QUrl>
#include <QWebEnginePage>

#include "shell/media_permission.h"

namespace qn::shell {

AskedFeature asked_feature(QWebEnginePage::Feature feature);

// Connects the page's requests to the rule for that view; own_origin tells whether an asking
// origin is the main view's own.
void answer_permissions(QWebEnginePage* page, AskingView view, bool (*own_origin)(const QUrl&));

}  // namespace qn::shell
