// The folders depend one way: windows reach the main window only through the
// shell interface in src/ui, nothing outside src/app includes it, and the
// core includes no window and nothing of the toolkit.

#include "support/qstring_print.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Source {
    QString path;   // relative to src/, e.g. "books/open_book_dialog.cpp"
    QStringList includes;   // the project's headers it includes: "app/main_window.h", "data/money.h", ...
};

QList<Source> sources()
{
    const QString root = QStringLiteral(ACCOUNT_SOURCE_DIR "/src/");
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([a-z_]+/[^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QList<Source> list;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        Source s{f.fileName().mid(root.size()), {}};
        for (auto m = include.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
            s.includes << m.next().captured(1);
        list << s;
    }
    return list;
}

bool isWindow(const QString& path)
{
    static const QRegularExpression window(QStringLiteral(R"(^ui/|_(window|dialog|widget)\.(h|cpp)$)"));
    return window.match(path).hasMatch();
}

} // namespace

// src/app sits on top: it knows every window, and no file outside it includes
// anything of it (the shell interface lives in src/ui), so src/app is in no
// include circle with the other folders.
TEST(FolderRules, NothingOutsideTheAppFolderIncludesIt)
{
    const QList<Source> all = sources();
    ASSERT_GT(all.size(), 50);   // the tree was found
    QStringList broken;
    for (const Source& s : all) {
        if (s.path.startsWith(QLatin1String("app/")))
            continue;
        for (const QString& inc : s.includes)
            if (inc.startsWith(QLatin1String("app/")))
                broken << s.path + QStringLiteral(" includes ") + inc;
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}

// The core (every file that is not a window, a dialog, a widget or the
// toolkit in src/ui) builds without widgets: it includes none of them.
TEST(FolderRules, TheCoreIncludesNoWindowAndNothingOfTheToolkit)
{
    QStringList broken;
    for (const Source& s : sources()) {
        if (isWindow(s.path) || s.path == u"app/main.cpp")
            continue;
        for (const QString& inc : s.includes)
            if (isWindow(inc))
                broken << s.path + QStringLiteral(" includes ") + inc;
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}
