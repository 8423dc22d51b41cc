// Account: the program entry.  One program per data file, then the main window's
// start-up, then the event loop.

#include "app/main_window.h"
#include "program/program_folder.h"
#include "program/single_instance.h"
#include "program/version.h"
#include "data/database.h"
#include "ui/desktop_service.h"
#include "ui/message_service.h"
#include "ui/qt_translations.h"
#include "ui/secret_store.h"
#include "ui/sound_player.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

// An engine error that escapes a window's own handling ends in the error box;
// the program keeps running.
class AccountApplication : public QApplication {
public:
    AccountApplication(int& argc, char** argv, MessageService& messages)
        : QApplication(argc, argv), messages_(messages)
    {
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const DbError& e) {
            messages_.error(activeWindow(), QString(), e.message());
        } catch (const std::exception& e) {
            messages_.error(activeWindow(), QString(), QString::fromLocal8Bit(e.what()));
        }
        return false;
    }

private:
    MessageService& messages_;
};

void printUsage(std::FILE* out)
{
    std::fputs("用法：Account [数据文件]\n"
               "      Account --help | --version\n"
               "Quorvel记账软件：家庭记账（收入、支出、转账、债务、债权、投资、计划、报表）。\n"
               "\n"
               "数据文件：程序自己的数据文件照常打开；其他数据文件（备份）以只读方式打开，只能查看，\n"
               "不能修改；可以点“恢复此备份”用它恢复数据（当前数据文件先另存到 Backup 文件夹）。\n"
               "程序已经运行时，文件交给正在运行的程序打开，本次启动随即结束。\n"
               "\n"
               "选项：\n"
               "  -h, --help     显示本说明\n"
               "  --version      显示版本\n"
               "\n"
               "程序的数据文件：设置了 ACCOUNT_HOME 时为其中的 Data/db.hlx；程序文件夹可写时为程序文件夹下的\n"
               "Data/db.hlx；否则为 ~/.local/share/Quorvel/Data/db.hlx。“关于”窗口显示数据文件的位置。\n",
               out);
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Account %s\n", qPrintable(programVersion()));
            return 0;
        }
        // Qt's own options have one dash; a long option is ours or a mistake,
        // said before a window system is needed.
        if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "Account: 无法识别的参数 \"%s\"\n", argv[i]);
            printUsage(stderr);
            return 2;
        }
    }

    // Before Qt reads the machine's locale.
    preferChineseFormats();
    QtMessageService messages;
    AccountApplication app(argc, argv, messages);
    // Qt has taken its own options (-platform, -style ...); what is left may
    // name one data file.
    QString fileGiven;
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg.startsWith(u'-') || !fileGiven.isEmpty()) {
            std::fprintf(stderr, "Account: 无法识别的参数 \"%s\"\n", qPrintable(arg));
            printUsage(stderr);
            return 2;
        }
        fileGiven = arg;
    }
    QApplication::setApplicationName(QStringLiteral("Account"));
    QApplication::setApplicationVersion(programVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quorvel.Account"));
    installQtTranslations(app);

    SingleInstance instance(ProgramFiles{programFolder()}.database());
    if (!instance.tryLock() && instance.heldElsewhere() && !fileGiven.isEmpty()) {
        // The program runs already: the file (a backup double-clicked in the
        // file manager) is handed to it, and this start ends quietly.
        switch (instance.handOver(fileGiven)) {
        case SingleInstance::HandOver::Taken:
            return 0;
        case SingleInstance::HandOver::Refused:
            messages.warning(nullptr, QStringLiteral("警告"),
                             QStringLiteral("无法打开“%1”：该文件不存在，或者不是本程序的数据文件。")
                                 .arg(QDir::toNativeSeparators(QFileInfo(fileGiven).absoluteFilePath())));
            return 1;
        case SingleInstance::HandOver::NoAnswer:
            break;
        }
    }
    if (!TfrmMain::claimSingleInstance(instance, messages))
        return 1;

    QtDesktopService desktop;
    MediaSoundPlayer sound;
    KeyringSecretStore secrets;
    QString problem;
    const QString folder = programFolder(&problem);
    if (!problem.isEmpty()) {
        messages.error(nullptr, QString(), problem);
        return 1;
    }
    TfrmMain main(folder, {&messages, &desktop, &sound, &secrets});
    // Files handed over by a later start of the program open here, also
    // while the first log-in is still asked.
    QObject::connect(&instance, &SingleInstance::fileHandedOver, &main, &TfrmMain::takeHandedOverFile);
    instance.listen();
    if (!main.FormCreate(fileGiven))
        return 1;
    main.show();
    return app.exec();
}
