// The list of a record window on a long list: the navigator's last-record
// button and finding a record by its key read only the blocks they show.

#include "data/database.h"
#include "support/test_database.h"
#include "ui/record_window.h"

#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// A record window with no entry part, listing the rows of Long with Grp=1 by Name then ID; showRow
// only logs rows and the editing overrides do nothing.
class LongList : public RecordWindow {
public:
    explicit LongList(AppContext& ctx) : RecordWindow(ctx, {.objectName = QStringLiteral("LongList"), .hasEntry = false}) {}
    QList<int> shown;

protected:
    ListQuery listQuery() const override
    {
        // The order Name, ID is the one the plain query below uses, so model rows compare directly
        // with positions in ids.
        return {{QStringLiteral("ID"), QStringLiteral("Name AS 名称")}, QStringLiteral("Long"), QStringLiteral("Grp=?"), {1},
                {{QStringLiteral("Name"), QString(), false}, {QStringLiteral("ID"), QString(), false}}};
    }
    void showRow(int row) override { shown << row; }
    void beginNew() override {}
    bool saveNew() override { return false; }
    void deleteCurrent() override {}
};

} // namespace

class RecordWindowTest : public QObject {
    Q_OBJECT
private slots:
    void navigatorAndKeysOnALongList();
};

void RecordWindowTest::navigatorAndKeysOnALongList()
{
    TestDatabase t;
    Database& db = t.db();
    db.execScript(QStringLiteral("CREATE TABLE Long (ID INTEGER PRIMARY KEY, Grp INTEGER NOT NULL, Name TEXT NOT NULL)"));
    {
        Transaction tx(db);
        // Grp alternates, so half the 20000 rows are listed; names repeat every 97 rows, so most
        // orders rest on the ID tie-break.
        for (int i = 0; i < 20000; ++i)
            db.run(QStringLiteral("INSERT INTO Long(Grp, Name) VALUES(?, ?)"), {i % 2, QStringLiteral("名%1").arg(i % 97)});
        tx.commit();
    }
    QList<qint64> ids;
    QSqlQuery& q = db.run(QStringLiteral("SELECT ID FROM Long WHERE Grp=1 ORDER BY Name, ID"));
    while (q.next())
        ids << q.value(0).toLongLong();
    q.finish();

    AppContext ctx;
    // Only the database is set on the context; nothing else is needed here.
    ctx.db = &db;
    LongList window(ctx);
    window.resize(600, 400);
    window.show();
    // Each navigator button is found by its object name and must carry its Chinese accessible
    // name.
    const struct { const char* button; const char* name; } named[] = {
        {"NavFirst", "第一条"}, {"NavPrior", "上一条"}, {"NavNext", "下一条"}, {"NavLast", "最后一条"}};
    for (const auto& n : named)
        QCOMPARE(window.findChild<QWidget*>(QLatin1String(n.button))->accessibleName(), QString::fromUtf8(n.name));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // After this the model counts every listed row, 10000 here, without having read them all.
    window.Ref();
    QCOMPARE(window.model()->rowCount(), int(ids.size()));

    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("NavLast")), Qt::LeftButton);
    QCOMPARE(window.currentRow(), int(ids.size()) - 1);
    QCOMPARE(window.currentId(), ids.last());
    // Painting now makes the view fetch the rows it shows, so the block count below covers those
    // as well as the end.
    window.repaint();   // the view reads what it shows now
    // The end and what the view shows, not every block on the way.
    QVERIFY(window.model()->cachedBlocks() <= 3);

    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("NavPrior")), Qt::LeftButton);
    QCOMPARE(window.currentId(), ids[ids.size() - 2]);

    // Row 4321 is found from the ID alone, without the navigator stepping to it.
    QVERIFY(window.selectId(ids[4321]));
    QCOMPARE(window.currentRow(), 4321);
    QVERIFY(!window.selectId(ids.first() - 1));   // in the other group: not listed

    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("NavFirst")), Qt::LeftButton);
    QCOMPARE(window.currentId(), ids.first());
}

QTEST_MAIN(RecordWindowTest)
#include "record_window_wtest.moc"
