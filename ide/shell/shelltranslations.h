// Qt's own texts (file dialogs, standard buttons, context menus) in the UI's language, Chinese.
#pragma once

class QTranslator;

// Loads Qt's Chinese translation of its base module from Qt's translation folder and installs it in the
// application, which owns it. Null, and nothing installed, when the translation is not there.
QTranslator* ShellLoadQtTranslations();
