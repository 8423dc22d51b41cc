// Qt's own dialogs speak the program's language once its translations are loaded.

#include "ui/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHash>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Checks two things: that installing the translations turns Qt's own buttons, file dialog labels
// and folder description into Chinese, and that chineseFormatVariables picks which locale
// variables to change for a given environment.
class QtTranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void standardDialogsReadChinese();
    void formatsFollowChineseUnderAnyLocale_data();
    void formatsFollowChineseUnderAnyLocale();
};

namespace {

// Looks for any character in the CJK Unified Ideographs block U+4E00 to U+9FFF, so "取消" passes and
// "Cancel" does not.
bool hasChinese(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

} // namespace

void QtTranslationsTest::standardDialogsReadChinese()
{
    // This box is built before installing, as a baseline: if Cancel already read Chinese here, the
    // checks below would prove nothing.
    QDialogButtonBox before(QDialogButtonBox::Cancel);
    QVERIFY(!hasChinese(before.button(QDialogButtonBox::Cancel)->text()));

    // Only widgets created after this call are expected to read Chinese.
    QVERIFY(installQtTranslations(*qApp));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));

    // The file picker of restore and the folder picker of backup.
    QFileDialog picker(nullptr, QStringLiteral("数据恢复"));
    // Qt's own widget dialog is forced so that the labels looked up by object name below exist.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    for (const char* name : {"fileNameLabel", "lookInLabel", "fileTypeLabel"}) {
        auto* label = picker.findChild<QLabel*>(QLatin1String(name));
        // The object name is the failure message, so a missing label says which one.
        QVERIFY2(label, name);
        QVERIFY2(hasChinese(label->text()), qPrintable(label->text()));
    }
    QTemporaryDir dir;
    QCOMPARE(QFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("文件夹"));
}

void QtTranslationsTest::formatsFollowChineseUnderAnyLocale_data()
{
    // Both columns hold space-separated NAME=value pairs; changes is the expected result joined
    // the same way, empty when nothing has to be set.
    QTest::addColumn<QString>("environment");   // NAME=value pairs
    QTest::addColumn<QString>("changes");
    QTest::newRow("English") << "LANG=en_US.UTF-8" << "LC_TIME=zh_CN.UTF-8 LC_NUMERIC=zh_CN.UTF-8 LC_MESSAGES=zh_CN.UTF-8";
    QTest::newRow("Chinese") << "LANG=zh_CN.UTF-8" << "";
    QTest::newRow("nothing set") << "" << "LC_TIME=zh_CN.UTF-8 LC_NUMERIC=zh_CN.UTF-8 LC_MESSAGES=zh_CN.UTF-8";
    QTest::newRow("Chinese times only") << "LANG=de_DE.UTF-8 LC_TIME=zh_TW.UTF-8" << "LC_NUMERIC=zh_CN.UTF-8 LC_MESSAGES=zh_CN.UTF-8";
    // LC_ALL overrides every category, so the expected result clears it, moves its English value
    // to LANG and then sets the three Chinese categories.
    QTest::newRow("LC_ALL English") << "LANG=zh_CN.UTF-8 LC_ALL=en_GB.UTF-8"
                                    << "LC_ALL= LANG=en_GB.UTF-8 LC_TIME=zh_CN.UTF-8 LC_NUMERIC=zh_CN.UTF-8 LC_MESSAGES=zh_CN.UTF-8";
    QTest::newRow("LC_ALL Chinese") << "LC_ALL=zh_CN.UTF-8" << "";
}

void QtTranslationsTest::formatsFollowChineseUnderAnyLocale()
{
    QFETCH(QString, environment);
    QFETCH(QString, changes);
    // Static because the lambda below captures nothing and can still read it; it is cleared for
    // each row so that one row's variables never leak into the next.
    static QHash<QByteArray, QByteArray> env;
    env.clear();
    for (const QString& pair : environment.split(u' ', Qt::SkipEmptyParts))
        env.insert(pair.section(u'=', 0, 0).toLatin1(), pair.section(u'=', 1).toLatin1());
    QStringList made;
    // A variable missing from env reads as an empty QByteArray; the pairs are joined in the order
    // returned, so the order counts in the comparison.
    for (const auto& [name, value] : chineseFormatVariables([](const char* n) { return env.value(n); }))
        made << QString::fromLatin1(name + '=' + value);
    QCOMPARE(made.join(u' '), changes);
}

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_wtest.moc"
