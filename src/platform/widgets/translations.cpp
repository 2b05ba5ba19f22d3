// Mivonel — Qt's own texts in the user's language.
#include "translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace platform {

namespace {
// Owned by the application it is installed in, and gone with it: the pointer follows that.
QPointer<QTranslator> g_qtTranslator;
} // namespace

bool loadQtTranslations(const QLocale& locale)
{
    if (g_qtTranslator) {
        QCoreApplication::removeTranslator(g_qtTranslator);
        delete g_qtTranslator.data();
    }
    // Widgets take their texts from qtbase alone; the qt_ catalogue would pull in every module's.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // Set before the catalogue comes in: one of a right-to-left language would mirror every
    // window otherwise.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QCoreApplication::installTranslator(translator);
    g_qtTranslator = translator;
    return true;
}

} // namespace platform
