// The registry of working windows: maximised frames, close order, refusal,
// release.

#include "ui/working_windows.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// A widget that writes its name to a shared log when destroyed, so the log shows the order of
// release; refuse makes it turn down a close.
class Window : public QWidget {
public:
    Window(QStringList& log, QString name) : log_(log), name_(std::move(name)) {}
    ~Window() override { log_ << name_; }
    bool refuse = false;

protected:
    // Ignoring the event keeps the window open, which is what must stop closeAll.
    void closeEvent(QCloseEvent* e) override { refuse ? e->ignore() : e->accept(); }

private:
    // Held by reference: the log must outlive every Window.
    QStringList& log_;
    QString name_;
};

} // namespace

class WorkingWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void closesInItsOrderAndReleases();
    void aRefusalStopsTheRest();
};

void WorkingWindowsTest::closesInItsOrderAndReleases()
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // The name list sets the registry's order: C opens first, yet openNames and the release order
    // are A then C.
    WorkingWindows windows(&area, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Counts closed, expected once per window that closes.
    QSignalSpy closed(&windows, &WorkingWindows::closed);
    QStringList released;
    QVERIFY(windows.open(QStringLiteral("C"), new Window(released, QStringLiteral("C")))->isMaximized());
    QVERIFY(windows.open(QStringLiteral("A"), new Window(released, QStringLiteral("A")))->isMaximized());
    QCOMPARE(windows.openNames(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));

    QVERIFY(windows.closeAll());
    QCOMPARE(released, (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    QCOMPARE(closed.size(), 2);
    QVERIFY(!windows.anyOpen());
    QVERIFY(area.subWindowList().isEmpty());
}

void WorkingWindowsTest::aRefusalStopsTheRest()
{
    QMdiArea area;
    area.show();
    WorkingWindows windows(&area, {QStringLiteral("A"), QStringLiteral("B")});
    QStringList released;
    auto* a = new Window(released, QStringLiteral("A"));
    a->refuse = true;
    windows.open(QStringLiteral("A"), a);
    windows.open(QStringLiteral("B"), new Window(released, QStringLiteral("B")));
    // A comes first and refuses, so closeAll fails and B, after it in order, stays open too.
    QVERIFY(!windows.closeAll());
    QCOMPARE(windows.openNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QVERIFY(a->isVisible());
    a->refuse = false;
    // With the refusal lifted, both close and are released in the order A, B.
    QVERIFY(windows.closeAll());
    QCOMPARE(released, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

QTEST_MAIN(WorkingWindowsTest)
#include "working_windows_wtest.moc"
