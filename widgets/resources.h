#pragma once

#include <QIcon>

class QTranslator;

// Icon resource `id`: the Qt resources ":/res/icon/<id>-<size>.png" of every size present.
// Null when the program has no such icon.
QIcon LoadIconResource(int id);

// Makes QIcon::fromTheme work where the platform sets no theme (the offscreen platform,
// bare X servers): the XDG icon directories join the search paths and "Adwaita" becomes the
// theme when none is set. A desktop's own theme is kept.
void PrepareIconTheme();

// Qt's own texts (file dialog, standard buttons) in simplified Chinese, like the program's.
// Missing translation files leave them in English (null); else the installed translator,
// owned by the application.
QTranslator* InstallChineseQtTexts();
