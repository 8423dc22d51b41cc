// The folders depend one way: every include runs down the folders' layers,
// windows reach the main window only through the shell interface in src/ui,
// nothing outside src/app includes it, and the core includes no window and
// nothing of the toolkit.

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

// The folders of src/ from the bottom up.  A file includes headers of its own
// folder and of folders in lower layers only: every include runs down, so no
// two folders depend on each other, however indirectly.  Folders of one layer
// know nothing of each other.  A new folder must be placed here.
const QList<QStringList>& layers()
{
    static const QList<QStringList> l{
        {QStringLiteral("data")},                                  // the database, money, text
        {QStringLiteral("program"), QStringLiteral("output")},     // the program's folder; sheets, lists, exports
        {QStringLiteral("ui")},                                    // the window toolkit and the shell interface
        {QStringLiteral("alerts"), QStringLiteral("budgets")},
        {QStringLiteral("reports")},
        {QStringLiteral("bookkeeping")},
        {QStringLiteral("masterdata"), QStringLiteral("notes"), QStringLiteral("plans")},
        {QStringLiteral("books")},
        {QStringLiteral("import"), QStringLiteral("web")},
        {QStringLiteral("app")},                                   // the main window knows every window
    };
    return l;
}

int layerOf(const QString& folder)
{
    for (qsizetype i = 0; i < layers().size(); ++i)
        if (layers()[i].contains(folder))
            return int(i);
    return -1;
}

QString folderOf(const QString& path) { return path.section(u'/', 0, 0); }

bool isWindow(const QString& path)
{
    static const QRegularExpression window(QStringLiteral(R"(^(ui|app)/|_(window|dialog|widget)\.(h|cpp)$)"));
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

// The core (every file that is not a window, a dialog, a widget, the
// toolkit in src/ui or the program's frame in src/app) builds without
// widgets: it includes none of them.
TEST(FolderRules, TheCoreIncludesNoWindowAndNothingOfTheToolkit)
{
    QStringList broken;
    for (const Source& s : sources()) {
        if (isWindow(s.path))
            continue;
        for (const QString& inc : s.includes)
            if (isWindow(inc))
                broken << s.path + QStringLiteral(" includes ") + inc;
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}

// Every include runs down the layers: a folder includes its own headers and
// those of lower layers, never of its own layer or above.  So the folders form
// no circle, and a new folder has to be given its place.
TEST(FolderRules, EveryIncludeRunsDownTheLayers)
{
    QStringList broken;
    for (const Source& s : sources()) {
        const QString folder = folderOf(s.path);
        const int own = layerOf(folder);
        if (own < 0) {
            broken << s.path + QStringLiteral(": src/") + folder + QStringLiteral(" has no layer");
            continue;
        }
        for (const QString& inc : s.includes) {
            const QString to = folderOf(inc);
            if (to != folder && (layerOf(to) < 0 || layerOf(to) >= own))
                broken << s.path + QStringLiteral(" includes ") + inc;
        }
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}
