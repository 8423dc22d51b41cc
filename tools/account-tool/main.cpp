// account-tool: the command line companion of Account (database set-up and checks,
// pinyin initials, lunar dates, demo data).

#include "command.h"

#include "program/single_instance.h"
#include "program/version.h"
#include "data/dialect.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

std::vector<ToolCommand>& toolCommands()
{
    static std::vector<ToolCommand> commands;
    return commands;
}

QTextStream& toolOut()
{
    static QTextStream s(stdout);
    s.setEncoding(QStringConverter::Utf8);
    return s;
}

QTextStream& toolErr()
{
    static QTextStream s(stderr);
    s.setEncoding(QStringConverter::Utf8);
    return s;
}

int toolUsageError(const ToolCommand& c)
{
    toolErr() << "usage: account-tool " << c.usage << Qt::endl;
    return ToolUsage;
}

bool lockDataFile(const QString& dataFile, const ToolCommand& c, std::unique_ptr<SingleInstance>& holder)
{
    // A book on a server is shared by design: the lock is for files only.
    if (Dialect::isServerAddress(dataFile))
        return true;
    // A folder that does not exist yet holds no program's lock.
    if (!QFileInfo(QFileInfo(dataFile).absolutePath()).isDir())
        return true;
    holder = std::make_unique<SingleInstance>(dataFile);
    if (holder->tryLock() || !holder->heldElsewhere())
        return true;
    toolErr() << "account-tool " << c.name << ": " << SingleInstance::heldMessage() << Qt::endl;
    return false;
}

// The usage of every command: asked for (--help) on stdout, after a mistake on stderr.
static void printUsage(QTextStream& out)
{
    auto& cmds = toolCommands();
    std::sort(cmds.begin(), cmds.end(), [](const ToolCommand& a, const ToolCommand& b) {
        return qstrcmp(a.name, b.name) < 0;
    });
    out << "usage:" << Qt::endl;
    for (const auto& c : cmds)
        out << "  account-tool " << c.usage << Qt::endl;
    out << "  account-tool --version" << Qt::endl;
    out << "  account-tool --help" << Qt::endl;
}

static int usage()
{
    printUsage(toolErr());
    return ToolUsage;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printUsage(toolOut());
        return ToolOk;
    }
    if (name == QLatin1String("--version")) {
        toolOut() << "account-tool " << programVersion() << Qt::endl;
        return ToolOk;
    }
    for (const auto& c : toolCommands()) {
        if (name == QLatin1String(c.name)) {
            const int rc = c.run(args);
            toolOut().flush();
            toolErr().flush();
            return rc;
        }
    }
    toolErr() << "account-tool: unknown command \"" << name << "\"" << Qt::endl;
    return usage();
}
