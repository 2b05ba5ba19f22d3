// Mivonel — Qt's own texts (file dialogs, context menus, the standard buttons of Qt's dialogs) in
// the user's language. The program's own texts are not translated and stay as they are.
#pragma once

#include <QLocale>

namespace platform {

// Installs Qt's catalogue for locale from Qt's translations folder, in place of one installed
// before; true when one was found. The layout stays left to right whatever the catalogue says, as
// the windows are laid out for their English texts. Needs the application object.
bool loadQtTranslations(const QLocale& locale = QLocale());

} // namespace platform
