// Qt's own dialogs speak the program's language once its translations are loaded.

#include "ui/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class QtTranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void standardDialogsReadChinese();
};

namespace {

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
    QDialogButtonBox before(QDialogButtonBox::Cancel);
    QVERIFY(!hasChinese(before.button(QDialogButtonBox::Cancel)->text()));

    QVERIFY(installQtTranslations(*qApp));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));

    // The file picker of restore and the folder picker of backup.
    QFileDialog picker(nullptr, QStringLiteral("数据恢复"));
    picker.setOption(QFileDialog::DontUseNativeDialog);
    for (const char* name : {"fileNameLabel", "lookInLabel", "fileTypeLabel"}) {
        auto* label = picker.findChild<QLabel*>(QLatin1String(name));
        QVERIFY2(label, name);
        QVERIFY2(hasChinese(label->text()), qPrintable(label->text()));
    }
}

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_wtest.moc"
