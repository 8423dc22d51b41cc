// The fund-flow journal of a decade (ACCOUNT_BENCH_ROWS rows, 1,069,057 by
// default) in the real journal window, offscreen:
//  - opening the window as the accounts window does it (one account preset,
//    its rows listed with count and totals), and as the menu does it, with
//    the time until the first rows are in the grid and until the totals
//    follow; the floor is the bare SQLite count, totals and first rows of
//    the same list, against the time until everything shows;
//  - "打印" on every row until the first page of the preview is painted, the
//    peak memory (VmHWM) of the whole print preview while paging to the end
//    and back, and the memory left once it is closed; the floor is the bare
//    SQLite read of every print row (what the summary needs).
// Prints "open journal <ms>" (first rows), "first page <ms>", "peak preview <MB>",
// "after preview <MB>" and "ratio open-journal" / "ratio first-page"
// (targets: opening under 1 s, preview peak under 300 MB at 1,069,057 rows).

#include "bench_support.h"
#include "bookkeeping/journal_window.h"
#include "data/database.h"
#include "ui/app_context.h"
#include "ui/desktop_service.h"
#include "ui/list_report_preview.h"
#include "ui/pick_boxes.h"
#include "ui/query_table_model.h"
#include "support/recording_services.h"
#include "support/scripted_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QKeyEvent>
#include <QLabel>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace {

const QString kBook = QStringLiteral("我的家庭账簿");

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Runs the events until `done` holds; throws after a minute.
template <class F>
void waitFor(F done, const char* what)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 600000)
            throw std::runtime_error(std::string("timed out: ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void key(QWidget* w, Qt::Key k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

QAbstractButton* button(QWidget* w, const char* name)
{
    auto* b = w->findChild<QAbstractButton*>(QLatin1String(name));
    if (!b)
        throw std::runtime_error(std::string("no button ") + name);
    return b;
}

// The first rows of the grid are painted once the view has read them.
void showFirstRows(JournalWindow* w)
{
    w->grid()->viewport()->repaint();
    if (w->model()->rowCount() > 0)
        w->model()->data(w->model()->index(0, 1));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = envOr("ACCOUNT_BENCH_ROWS", 1069057);
    const int runs = envOr("ACCOUNT_BENCH_RUNS", 3);
    BenchBook book;
    insertBareJournal(book.db->handle(), kBook.toUtf8(), rows, 3);
    book.db->addMissingIndexes();
    PickBoxes boxes(*book.dm);
    ScriptedMessageService messages;
    RecordingDesktopService desktop;
    AppContext ctx;
    ctx.folder = book.dir.path();
    ctx.db = book.db.get();
    ctx.dm = book.dm.get();
    ctx.state = &book.state;
    ctx.boxes = &boxes;
    ctx.messages = &messages;
    ctx.desktop = &desktop;
    const QString account = book.db->scalar(QStringLiteral("SELECT AName FROM UList LIMIT 1")).toString();
    std::printf("journal rows: %d, account %s: %lld rows\n", rows, qPrintable(account),
                book.db->scalar(QStringLiteral("SELECT count(*) FROM UList WHERE AName=?"), {account}).toLongLong());

    // Opening the journal: empty from the menu, and preset to one account.
    std::vector<double> menuMs, openMs, totalsMs, openRatios;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        {
            JournalWindow w(ctx);
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            w.resize(1000, 600);
            w.show();
            QCoreApplication::processEvents();
            menuMs.push_back(ms(t));
        }
        t.restart();
        JournalWindow w(ctx);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1000, 600);
        w.showAccount(account);
        w.show();
        showFirstRows(&w);
        QCoreApplication::processEvents();
        const double took = ms(t);
        if (w.model()->rowCount() == 0)
            throw std::runtime_error("the account's journal shows no rows");
        auto* totals = w.findChild<QLabel*>(QStringLiteral("Label3"));
        waitFor([&] { return totals && !totals->text().contains(QStringLiteral("计算中")); }, "the totals");
        const double summed = ms(t);

        // The floor: the same count, totals and first screenful with the bare engine.
        const QByteArray a = account.toUtf8(), b = kBook.toUtf8();
        const double floor =
            bareRows(book.db->handle(), "SELECT count(*), sum(theIn), sum(theOut) FROM UList WHERE BName=? AND AName=?", {b, a}) +
            bareRows(book.db->handle(),
                     "SELECT ID, theDate, theType, Remark, theIn, theOut, AName, AMoney, FName, theE FROM UList "
                     "WHERE BName=? AND AName=? ORDER BY ID LIMIT 40",
                     {b, a});
        openMs.push_back(took);
        totalsMs.push_back(summed);
        openRatios.push_back(summed * 1e6 / floor);
        t.restart();
    }
    std::printf("open journal from the menu %.0f ms\n", median(menuMs));
    std::printf("open journal %.0f ms (first rows and count), totals after %.0f ms\n", median(openMs), median(totalsMs));
    std::printf("ratio open-journal %.1f\n", median(openRatios));

    // The print preview of every row, from the window's 打印.
    const double before = residentMb();
    resetPeakMemory();
    std::vector<double> firstMs, firstRatios, lastMs, jumpMs;
    double peak = 0, after = 0;
    int pages = 0, painted = 0;
    for (int run = 0; run < runs; ++run) {
        auto* w = new JournalWindow(ctx);
        w->resize(1000, 600);
        w->setPagesWithoutAsking(INT_MAX);
        w->show();
        if (auto* dates = w->findChild<QCheckBox*>(QStringLiteral("CheckBox1")))
            dates->setChecked(false);   // every date
        button(w, "BitBtn1")->click();
        QElapsedTimer t;
        t.start();
        button(w, "BitBtn4")->click();
        ListReportPreview* preview = nullptr;
        waitFor([&] {
            preview = w->findChild<ListReportPreview*>();
            return preview && preview->isVisible() && preview->pagesPainted() > 0;
        }, "the first page");
        const double took = ms(t);
        pages = preview->pageCount();
        QWidget* view = preview->findChild<QWidget*>(QStringLiteral("PageView"));
        QElapsedTimer paging;
        paging.start();
        key(view, Qt::Key_End);
        QCoreApplication::processEvents();
        lastMs.push_back(ms(paging));
        paging.restart();
        for (int i = 0; i < 20; ++i) {
            preview->setCurrentPage(1 + int((qint64(i) * 7919 * 131) % pages));
            QCoreApplication::processEvents();
        }
        jumpMs.push_back(ms(paging) / 20);
        painted = preview->pagesPainted();
        key(view, Qt::Key_Home);
        QCoreApplication::processEvents();
        peak = std::max(peak, peakMemoryMb());
        preview->close();
        delete w;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        after = residentMb();

        // The floor: every row of the book's journal with the printed columns, in the list's order.
        const double floor = bareRows(book.db->handle(),
                                      "SELECT ID, BName, theDate, theType, Remark, theIn, theOut, AName, AMoney, FName FROM UList "
                                      "WHERE BName=? ORDER BY ID",
                                      {kBook.toUtf8()});
        firstMs.push_back(took);
        firstRatios.push_back(took * 1e6 / floor);
    }
    std::printf("pages: %d, painted while paging: %d\n", pages, painted);
    std::printf("first page %.0f ms\n", median(firstMs));
    std::printf("to the last page %.0f ms, a page far away %.0f ms\n", median(lastMs), median(jumpMs));
    std::printf("memory before the preview %.1f MB\n", before);
    std::printf("peak preview %.1f MB\n", peak);
    std::printf("after preview %.1f MB\n", after);
    std::printf("ratio first-page %.2f\n", median(firstRatios));
    return 0;
}
