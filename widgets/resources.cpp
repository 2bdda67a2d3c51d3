/*
 * Looks up icons among the Qt resources and sets application-wide Qt state: the icon theme's paths
 * and names, and the translation of Qt's own texts. The functions are independent of each other
 * and keep no state here. The translator needs the application object to exist, since that becomes
 * its parent.
 */
#include "widgets/resources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include <QDir>
#include <QFile>
#include <QStringList>

QIcon LoadIconResource(int id) {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral(":/res/icon/%1-%2.png").arg(id).arg(size);
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}

void PrepareIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    QStringList candidates;
    candidates << QDir::homePath() + QStringLiteral("/.local/share/icons");
    const QString dataDirs =
        qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        candidates << dir + QStringLiteral("/icons");
    candidates << QStringLiteral("/usr/share/icons");
    bool changed = false;
    for (const QString& dir : candidates) {
        // Accepted directories join `paths` at once, so a repeated candidate is added only once,
        // such as "/usr/share/icons", which the default data directories also yield.
        if (!paths.contains(dir) && QDir(dir).exists()) {
            paths << dir;
            changed = true;
        }
    }
    if (changed)
        QIcon::setThemeSearchPaths(paths);
    // "hicolor" counts as no theme here; it serves as the fallback below instead.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QTranslator* InstallChineseQtTexts() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    translator->setParent(QCoreApplication::instance());
    // Released only now that the application owns it; a failed load above frees it.
    return translator.release();
}
