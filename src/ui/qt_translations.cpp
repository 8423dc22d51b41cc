/*
 * Makes Qt's own texts and system-formatted values Chinese. chineseFormatVariables works out,
 * through the given getter, which locale variables to set or unset, and preferChineseFormats
 * writes them to the environment. installQtTranslations sets the default QLocale and installs a
 * fallback translator for a few file-picker texts. It then installs the qtbase catalogue from the
 * first folder that has one.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

const QByteArray kChinese = QByteArrayLiteral("zh_CN.UTF-8");

bool isChinese(const QByteArray& value)
{
    return value.startsWith("zh_") || value.startsWith("zh.");
}

// A few texts of the file pickers that Qt's Chinese catalogue lacks.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Reports itself as non-empty, since it loads no file and answers from its own table.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        static const struct { const char* context; const char* source; const char* text; } kTexts[] = {
            {"QAbstractFileIconProvider", "Folder", "文件夹"},
            {"QAbstractFileIconProvider", "Drive", "驱动器"},
            {"QAbstractFileIconProvider", "File", "文件"},
            {"QFileSystemModel", "Computer", "计算机"},
        };
        for (const auto& t : kTexts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.text);
        // A null string means "no text here", leaving the source text or another translator's text
        // in place.
        return QString();
    }
};

} // namespace

LocaleVariables chineseFormatVariables(QByteArray (*get)(const char*))
{
    LocaleVariables out;
    const QByteArray all = get("LC_ALL");
    // An LC_ALL that is already Chinese governs every category, so nothing needs changing.
    if (isChinese(all))
        return out;
    QByteArray lang = get("LANG");
    // With LC_ALL=en_US.UTF-8, the result unsets LC_ALL and sets LANG=en_US.UTF-8. All three
    // categories then become zh_CN.UTF-8, giving five entries.
    if (!all.isEmpty()) {
        out.append({"LC_ALL", QByteArray()});
        out.append({"LANG", all});
        lang = all;
    }
    for (const char* name : {"LC_TIME", "LC_NUMERIC", "LC_MESSAGES"}) {
        // When LC_ALL was set, a category's own value was overridden by it, so it is ignored and
        // LANG (LC_ALL's old value) decides.
        const QByteArray own = all.isEmpty() ? get(name) : QByteArray();
        // With LANG=zh_CN.GBK and LC_TIME unset, LC_TIME inherits a Chinese locale and is left
        // alone.
        if (!isChinese(own.isEmpty() ? lang : own))
            out.append({name, kChinese});
    }
    return out;
}

void preferChineseFormats()
{
    for (const auto& [name, value] : chineseFormatVariables([](const char* n) { return qgetenv(n); })) {
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

bool installQtTranslations(QCoreApplication& app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // The program speaks Chinese whatever the machine's locale: calendars and
    // standard dialogs follow.
    QLocale::setDefault(chinese);
    // Installed first, asked last: Qt's own catalogue wins where it has a text.
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
    // Qt's own folder first, then a "translations" folder beside the program (a bundled install).
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    // The translator is parented to the application; if no folder loads it, it is deleted at once.
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders)
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    delete translator;
    return false;
}
