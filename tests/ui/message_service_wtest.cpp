// The real message boxes: caption, text, icon, buttons and default button.

#include "ui/desktop_service.h"
#include "ui/message_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QFileInfo>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class MessageServiceTest : public QObject {
    Q_OBJECT
private slots:
    void questionBox_data();
    void questionBox();
    void messageBox_data();
    void messageBox();
    void fileFilters_data();
    void fileFilters();
    void saveDialog();
    void noProgramForTheFileIsAFailure();
};

namespace {

struct Seen {
    QString caption, text, defaultButton;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads the box that is about to run modally, then presses the button with `press`.
void inspectNextBox(Seen& seen, const QString& press)
{
    // The zero timer fires only once an event loop runs, which is the modal loop of the box opened
    // by the caller's next call; `seen` is captured by reference and stays alive because that call
    // blocks until the box closes.
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // A box without a default button leaves `defaultButton` empty.
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text();
            if (b->text() == press)
                target = b;
        }
        // `press` has to match a button's text exactly, including its `&` mnemonic.
        QVERIFY(target);
        target->click();
    });
}

} // namespace

void MessageServiceTest::questionBox_data()
{
    QTest::addColumn<bool>("defaultYes");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes default, Yes pressed") << true << QStringLiteral("是(&Y)") << true;
    // With No as the default and Yes pressed, the answer is still true, so the answer follows the
    // button pressed and not the default.
    QTest::newRow("No default, Yes pressed") << false << QStringLiteral("是(&Y)") << true;
    QTest::newRow("No default, No pressed") << false << QStringLiteral("否(&N)") << false;
}

void MessageServiceTest::questionBox()
{
    QFETCH(bool, defaultYes);
    QFETCH(QString, press);
    QFETCH(bool, answer);
    QtMessageService messages;
    Seen seen;
    inspectNextBox(seen, press);
    QCOMPARE(messages.question(nullptr, QStringLiteral("删除"), QStringLiteral("确认要删除吗？该删除将不可恢复！"), defaultYes),
             answer);
    QCOMPARE(seen.caption, QStringLiteral("删除"));
    QCOMPARE(seen.text, QStringLiteral("确认要删除吗？该删除将不可恢复！"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons.size(), 2);
    QCOMPARE(seen.defaultButton, defaultYes ? QStringLiteral("是(&Y)") : QStringLiteral("否(&N)"));
}

void MessageServiceTest::messageBox_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("shownCaption");
    QTest::addColumn<int>("shownIcon");
    // An empty caption is shown as the program's own name, while a caption that is given is shown
    // as it is.
    QTest::newRow("plain message") << QString() << int(MessageService::Icon::None) << QStringLiteral("Quorvel记账软件")
                                   << int(QMessageBox::NoIcon);
    QTest::newRow("warning") << QStringLiteral("警告") << int(MessageService::Icon::Warning) << QStringLiteral("警告")
                             << int(QMessageBox::Warning);
    QTest::newRow("error") << QString() << int(MessageService::Icon::Critical) << QStringLiteral("Quorvel记账软件")
                           << int(QMessageBox::Critical);
}

void MessageServiceTest::messageBox()
{
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(QString, shownCaption);
    QFETCH(int, shownIcon);
    QtMessageService messages;
    Seen seen;
    inspectNextBox(seen, QStringLiteral("确定"));
    messages.message(nullptr, caption, QStringLiteral("计划保存成功！"), MessageService::Icon(icon));
    QCOMPARE(seen.caption, shownCaption);
    QCOMPARE(seen.text, QStringLiteral("计划保存成功！"));
    QCOMPARE(int(seen.icon), shownIcon);
    // A message box has just the one OK button, whatever its icon.
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("确定")});
}

void MessageServiceTest::fileFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    // Each "name|patterns" pair becomes "name (patterns)", with ';' inside the patterns turned
    // into spaces and the pairs joined by ";;"; a filter with no '|' is passed through unchanged.
    QTest::newRow("one pair") << QStringLiteral("MDB文件|*.hlx") << QStringLiteral("MDB文件 (*.hlx)");
    QTest::newRow("two pairs, several patterns") << QStringLiteral("Excel文件|*.xls;*.xlsx|mp3文件|*.mp3")
                                                 << QStringLiteral("Excel文件 (*.xls *.xlsx);;mp3文件 (*.mp3)");
    QTest::newRow("already Qt's form") << QStringLiteral("声音 (*.mp3)") << QStringLiteral("声音 (*.mp3)");
}

void MessageServiceTest::fileFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(qtFileFilter(filter), qt);
}

// The save dialog starts in the proposed folder with the proposed name; a
// name typed without its ending gets the filter's.
void MessageServiceTest::saveDialog()
{
    QTemporaryDir dir;
    QtMessageService messages;
    QString title, folder, name;
    bool saving = false;
    // Capturing everything by reference holds because `saveFile` blocks until the dialog is
    // accepted, so the locals outlive the lambda.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        folder = dialog->directory().absolutePath();
        // Before anything is typed, the selection holds the proposed path, which is how the
        // proposed name is read.
        name = dialog->selectedFiles().value(0);
        // The name is typed without ".xlsx"; the check below expects the filter's ending to be
        // added, giving "月报.xlsx" in the proposed folder.
        dialog->selectFile(QStringLiteral("月报"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const QString chosen = messages.saveFile(nullptr, QStringLiteral("导出到Excel文件"), QStringLiteral("Excel 工作簿|*.xlsx"),
                                             dir.filePath(QStringLiteral("家庭账簿-收入表.xlsx")));
    QCOMPARE(title, QStringLiteral("导出到Excel文件"));
    QVERIFY(saving);
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QCOMPARE(QFileInfo(name).fileName(), QStringLiteral("家庭账簿-收入表.xlsx"));
    QCOMPARE(chosen, dir.filePath(QStringLiteral("月报.xlsx")));
}

// Where the desktop names no program for a file's type, opening it fails
// at once instead of reporting a success that opens nothing.
void MessageServiceTest::noProgramForTheFileIsAFailure()
{
    QTemporaryDir bin;
    // A fake `xdg-mime` that exits successfully and prints nothing stands for a desktop that names
    // no program for the file's type.
    QFile query(bin.filePath(QStringLiteral("xdg-mime")));
    QVERIFY(query.open(QIODevice::WriteOnly));
    query.write("#!/bin/sh\nexit 0\n");   // answers with no program
    query.close();
    // Without owner execute permission the shell could not run the script, and the real lookup
    // would be used instead.
    query.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An empty `a.xlsx` is created so the URL points at a local file that really exists.
    QFile sheet(bin.filePath(QStringLiteral("a.xlsx")));
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.close();

    const QByteArray path = qgetenv("PATH");
    // Putting the temporary folder first on PATH makes the fake script hide the system's one; ':'
    // is the Unix path separator.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    QtDesktopService desktop;
    const bool opened = desktop.openUrl(QUrl::fromLocalFile(sheet.fileName()));
    // PATH is put back before the check, so a failing `QVERIFY`, which returns from the test,
    // cannot leave the fake script in force for later tests.
    qputenv("PATH", path);
    QVERIFY(!opened);
}

QTEST_MAIN(MessageServiceTest)
#include "message_service_wtest.moc"
