#pragma once
// Qt's own texts (file and folder pickers, print dialog, standard buttons) in
// Chinese, like the rest of the program.

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class QCoreApplication;

// The locale variables to set before the application starts so that what Qt
// formats with the system's locale (dates, sizes and types in the file
// pickers) reads Chinese under any machine locale: LC_TIME, LC_NUMERIC and
// LC_MESSAGES become zh_CN.UTF-8 unless they already name a Chinese locale.
// A non-Chinese LC_ALL would override them; its value moves to LANG, so the
// character set stays the user's.  `get` reads a variable ("" when unset).
using LocaleVariables = QList<std::pair<QByteArray, QByteArray>>;   // name, value ("" unsets)
LocaleVariables chineseFormatVariables(QByteArray (*get)(const char*));
// Applies chineseFormatVariables to this process's environment.
void preferChineseFormats();

// Installs Qt's Chinese translations on the application and makes Chinese the
// default locale; false when Qt's translations are not installed.
bool installQtTranslations(QCoreApplication& app);
