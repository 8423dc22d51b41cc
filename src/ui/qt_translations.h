#pragma once
// Qt's own texts (file and folder pickers, print dialog, standard buttons) in
// Chinese, like the rest of the program.

class QCoreApplication;

// Installs Qt's Chinese translations on the application; false when they are not installed.
bool installQtTranslations(QCoreApplication& app);
