// One program of the shared-book trials: the real main window, offscreen, on
// a server book, used through its windows the way a family member clicks:
// incomes, expenses and transfers booked, edited and deleted (its own), a debt
// taken and repaid.  Many of these run at once on one book.
//
//   shared_book_program ADDRESS BOOK TAG SEED COUNT [book-only]
//
// "book-only" makes new incomes, expenses and transfers only.
// Prints one line per event, "<milliseconds since the epoch> <event> ...":
//   ready                                  the book is open
//   saved KIND ID CENTS ACCOUNT TARGET     a new record the program said it saved ("-": no target)
//   edited KIND ID CENTS ACCOUNT TARGET    an edit it said it saved
//   deleted KIND ID                        a delete it said it did
//   repaid DEBTID CENTS ACCOUNT            a repayment it said it saved
//   refused WHAT MESSAGE                   the program said no; nothing of it may be written
//   seen income ID                         an income first shown in the open income list
//   lost / reconnected                     the server connection broke / was made again
//   finished                               COUNT actions done; it keeps watching the book
//   done                                   "quit" (or the end) on standard input: it ends
// KIND is income, expense, transfer or debt; remarks carry "#TAG-N#".

#include "bookkeeping/entry_window.h"
#include "books/server_connections.h"
#include "support/window_helpers.h"

#include <QDateTime>
#include <QSet>
#include <QSocketNotifier>
#include <QTableView>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

const QStringList kAccounts{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("支付宝")};

struct Kind {
    EntryKind kind;
    const char* name;
    const char* action;
    const char* windowClass;
    const char* table;
};
const Kind kIncome{EntryKind::Income, "income", "ActIncome", "TfrmInTable", "InTable"};
const Kind kExpense{EntryKind::Expense, "expense", "ActExpense", "TfrmOutTable", "OutTable"};
const Kind kTransfer{EntryKind::Transfer, "transfer", "ActTransfer", "TfrmChangeT", "ChangeT"};
const Kind kDebt{EntryKind::Debt, "debt", "ActBorrow", "TfrmBorrow", "Borrow"};

struct Own {
    const Kind* kind;
    qint64 id;
    qint64 owed = 0;   // a debt: what is still to repay
};

void say(const QString& line)
{
    std::printf("%lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), line.toUtf8().constData());
    std::fflush(stdout);
}

class Driver {
public:
    Driver(QString address, QString book, QString tag, unsigned seed, int count, bool bookOnly)
        : address_(std::move(address)), book_(std::move(book)), tag_(std::move(tag)), rng_(seed), left_(count), bookOnly_(bookOnly)
    {
    }

    bool start()
    {
        WindowTable windows = programWindows();
        for (WindowEntry& e : windows)
            if (e.name == QLatin1String("TfrmOpenBook") || e.name == QLatin1String("TfrmNewBook"))
                e.create = [](AppContext&) -> QWidget* { return nullptr; };
        ServerConnectionList(p_.dir.filePath(QStringLiteral("settings.ini"))).setLastSource(address_);
        if (!p_.start(windows) || !p_.db().onServer())
            return false;
        QObject::connect(&p_.db(), &Database::serverConnectionLost, [] { say(QStringLiteral("lost")); });
        QObject::connect(&p_.db(), &Database::serverReconnected, [] { say(QStringLiteral("reconnected")); });
        p_.openBook(book_, [](ProgramState& s) {
            s.DefaultFamilyMember = QStringLiteral("爸爸");
            s.DefaultAccount = QStringLiteral("现金");
            s.DefaultIncomeCategory = QStringLiteral("工资");
            s.DefaultExpenseCategory = QStringLiteral("食品");
        });
        go(kIncome);
        say(QStringLiteral("ready"));
        QObject::connect(&watch_, &QTimer::timeout, [this] { look(); });
        watch_.start(20);
        next();
        return true;
    }

    // The end of the trial: what the list shows now, then the program ends.
    void quit()
    {
        look();
        say(QStringLiteral("done"));
        p_.main.reset();
        QCoreApplication::quit();
    }

private:
    int draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    qint64 cents() { return std::uniform_int_distribution<qint64>(1, 500000)(rng_); }

    void next()
    {
        if (left_-- <= 0) {
            go(kIncome);
            say(QStringLiteral("finished"));
            return;
        }
        // A pause between actions, as a person takes one: the others' changes arrive meanwhile.
        QTimer::singleShot(30 + draw(120), [this] {
            // An action that could not even begin (its window did not open
            // while the server was away) is one the program refused.
            try {
                act();
            } catch (const std::exception& e) {
                say(QStringLiteral("refused %1").arg(QString::fromLocal8Bit(e.what())));
            }
            // Back to the list that is watched (opened again at the next action when it cannot open now).
            try {
                go(kIncome);
            } catch (const std::exception&) {
            }
            next();
        });
    }

    void act()
    {
        const int r = draw(100);
        if (bookOnly_)
            book(r < 50 ? kIncome : r < 75 ? kExpense : kTransfer);
        else if (r < 35)
            book(kIncome);
        else if (r < 48)
            edit(kIncome);
        else if (r < 56)
            remove(kIncome);
        else if (r < 66)
            book(kExpense);
        else if (r < 71)
            draw(2) ? edit(kExpense) : remove(kExpense);
        else if (r < 81)
            book(kTransfer);
        else if (r < 85)
            draw(2) ? edit(kTransfer) : remove(kTransfer);
        else
            debtOrRepay();
    }

    EntryWindow* go(const Kind& k)
    {
        WorkingWindows& working = p_.main->workingWindows();
        if (!working.isOpen(QLatin1String(k.windowClass)))
            trigger(p_.main.get(), k.action);
        auto* w = qobject_cast<EntryWindow*>(working.window(QLatin1String(k.windowClass)));
        if (!w)
            throw std::runtime_error(std::string("window did not open: ") + k.windowClass);
        return w;
    }

    // What the program said since `from`, on one line.
    QString saidSince(qsizetype from, const QString& except = {}) const
    {
        QStringList texts;
        for (qsizetype i = from; i < p_.messages.shown.size(); ++i)
            if (p_.messages.shown[i].kind == ScriptedMessageService::Kind::Message &&
                (except.isEmpty() || !p_.messages.shown[i].text.contains(except)))
                texts << p_.messages.shown[i].text;
        return texts.join(u' ').replace(u'\n', u' ');
    }

    QString accountOther(const QString& account)
    {
        return kAccounts[(kAccounts.indexOf(account) + 1 + draw(int(kAccounts.size()) - 1)) % kAccounts.size()];
    }

    static QString targetText(const QString& target) { return target.isEmpty() ? QStringLiteral("-") : target; }

    void book(const Kind& k)
    {
        EntryWindow* w = go(k);
        const QString mark = QStringLiteral("#%1-%2#").arg(tag_).arg(++serial_);
        const qint64 amount = cents();
        const QString account = kAccounts[draw(int(kAccounts.size()))];
        QString target;
        const qsizetype said = p_.messages.shown.size();
        w->ButNewClick();
        if (w->state() != RecordWindow::State::EntryNew) {
            say(QStringLiteral("refused %1 %2 %3").arg(QLatin1String(k.name), mark, saidSince(said)));
            return;
        }
        if (k.kind == EntryKind::Transfer) {
            target = accountOther(account);
            choose(w, "ComboBox1", account);
            choose(w, "ComboBox2", target);
        } else {
            if (k.kind == EntryKind::Debt)
                child<QComboBox>(w, QStringLiteral("ComboBox1"))->setEditText(QStringLiteral("张三"));
            choose(w, "ComboBox2", account);
        }
        typeInto(child<QLineEdit>(w, QStringLiteral("DBMoney")), Money::fromCents(amount).toPlain());
        type(w, "DBRemark", mark);
        w->ButSaveClick();
        if (w->state() != RecordWindow::State::Browse) {
            say(QStringLiteral("refused %1 %2 %3").arg(QLatin1String(k.name), mark, saidSince(said)));
            w->ButCanClick();
            return;
        }
        // The key of what was saved, found by its mark (a transfer adds its
        // accounts to the remark), once the server can be read.
        qint64 id = 0;
        for (int tries = 0; id == 0; ++tries) {
            try {
                id = p_.db().scalar(QStringLiteral("SELECT ID FROM %1 WHERE Remark LIKE ?").arg(QLatin1String(k.table)),
                                    {mark + u'%'}).toLongLong();
            } catch (const DbError&) {
                if (tries == 100)
                    throw;
                QTest::qWait(100);
            }
        }
        mine_.append({&k, id, amount});
        say(QStringLiteral("saved %1 %2 %3 %4 %5").arg(QLatin1String(k.name)).arg(id).arg(amount).arg(account, targetText(target)));
    }

    // One of this program's own records of kind `k` (nullptr when none), its list open at it.
    Own* pickOwn(const Kind& k, EntryWindow*& w)
    {
        QList<Own*> candidates;
        for (Own& o : mine_)
            if (o.kind == &k)
                candidates << &o;
        if (candidates.isEmpty())
            return nullptr;
        Own* o = candidates[draw(int(candidates.size()))];
        w = go(k);
        pickRow(w, o->id);
        return o;
    }

    // Clicks the record's row in the list as it is shown (the list may not
    // have followed the others' latest changes yet).
    static void pickRow(EntryWindow* w, qint64 id)
    {
        for (int row = 0; row < w->model()->rowCount(); ++row)
            if (w->model()->id(row) == id) {
                w->selectRow(row);
                return;
            }
        throw std::runtime_error("own record not listed");
    }

    void edit(const Kind& k)
    {
        EntryWindow* w = nullptr;
        Own* o = pickOwn(k, w);
        if (!o)
            return book(k);
        const qint64 amount = cents();
        const qsizetype said = p_.messages.shown.size();
        w->ButMedClick();
        // The edit begins only from a fresh read of the record; when that
        // read fails the window stays at the list and nothing is saved.
        if (w->state() != RecordWindow::State::EntryEdit || w->currentId() != o->id) {
            say(QStringLiteral("refused %1-edit %2").arg(QLatin1String(k.name), saidSince(said)));
            w->ButCanClick();
            return;
        }
        QString account, target;
        if (k.kind == EntryKind::Transfer) {
            account = child<QComboBox>(w, QStringLiteral("ComboBox1"))->currentText();
            target = child<QComboBox>(w, QStringLiteral("ComboBox2"))->currentText();
        } else {
            account = kAccounts[draw(int(kAccounts.size()))];
            choose(w, "ComboBox2", account);
        }
        typeInto(child<QLineEdit>(w, QStringLiteral("DBMoney")), Money::fromCents(amount).toPlain());
        w->ButSaveEditClick();
        // Saved when the window went back to the list (of its own records
        // the program is the only editor).
        if (w->state() != RecordWindow::State::Browse) {
            say(QStringLiteral("refused %1-edit %2").arg(QLatin1String(k.name), saidSince(said)));
            w->ButCanClick();
            return;
        }
        say(QStringLiteral("edited %1 %2 %3 %4 %5").arg(QLatin1String(k.name)).arg(o->id).arg(amount).arg(account, targetText(target)));
    }

    void remove(const Kind& k)
    {
        EntryWindow* w = nullptr;
        Own* o = pickOwn(k, w);
        if (!o)
            return book(k);
        const qsizetype said = p_.messages.shown.size();
        p_.messages.answer(true);
        w->ButDelClick();
        // Deleted unless the program said it was not (a list it could not
        // read again afterwards says nothing about the delete).
        if (const QString s = saidSince(said, QStringLiteral("账簿暂时无法读取")); !s.isEmpty()) {
            say(QStringLiteral("refused %1-delete %2").arg(QLatin1String(k.name), s));
            return;
        }
        say(QStringLiteral("deleted %1 %2").arg(QLatin1String(k.name)).arg(o->id));
        const qint64 id = o->id;
        mine_.removeIf([id, &k](const Own& x) { return x.id == id && x.kind == &k; });
    }

    void debtOrRepay()
    {
        EntryWindow* w = nullptr;
        Own* debt = nullptr;
        for (Own& o : mine_)
            if (o.kind == &kDebt && o.owed > 0)
                debt = &o;
        if (!debt || draw(3) == 0)
            return book(kDebt);
        w = go(kDebt);
        pickRow(w, debt->id);
        const qint64 amount = std::min(debt->owed, cents());
        const qsizetype said = p_.messages.shown.size();
        QString account;
        bool accepted = false;
        onNextDialog([&](QDialog* d) {
            typeInto(child<QLineEdit>(d, QStringLiteral("EdtMoney")), Money::fromCents(amount).toPlain());
            account = child<QComboBox>(d, QStringLiteral("DBComAccount"))->currentText();
            click(d, "ButOK");
            // The dialog closes only once the repayment is saved.
            accepted = !d->isVisible() && d->result() == QDialog::Accepted;
            if (d->isVisible())
                d->reject();
        });
        trigger(w, "R1");
        const QString s = saidSince(said);
        if (!accepted) {
            say(QStringLiteral("refused repay %1").arg(s));
            return;
        }
        debt->owed -= amount;
        say(QStringLiteral("repaid %1 %2 %3").arg(debt->id).arg(amount).arg(account));
    }

    // Incomes the open income list shows for the first time.
    void look()
    {
        try {
            lookAtList();
        } catch (const std::exception&) {
            // The list could not be read now (the server is away): looked at again next time.
        }
    }

    void lookAtList()
    {
        if (!p_.main)
            return;
        auto* w = qobject_cast<EntryWindow*>(p_.main->workingWindows().window(QLatin1String(kIncome.windowClass)));
        if (!w)
            return;
        const QueryTableModel* m = w->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            const qint64 id = m->id(row);
            if (!seen_.contains(id)) {
                seen_.insert(id);
                say(QStringLiteral("seen income %1").arg(id));
            }
        }
    }

    ProgramWindow p_;
    QString address_, book_, tag_;
    std::mt19937 rng_;
    int left_;
    bool bookOnly_;
    int serial_ = 0;
    QList<Own> mine_;
    QSet<qint64> seen_;
    QTimer watch_;
};

// As the program does: an engine error that escapes a window's own handling
// (a list read while the server is away) is reported, and the program goes on.
class TrialApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TrialApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    if (args.size() != 6 && !(args.size() == 7 && args[6] == QLatin1String("book-only"))) {
        std::fputs("usage: shared_book_program ADDRESS BOOK TAG SEED COUNT [book-only]\n", stderr);
        return 2;
    }
    Driver driver(args[1], args[2], args[3], args[4].toUInt(), args[5].toInt(), args.size() == 7);
    // "quit" or the end of standard input ends the program.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0 || QByteArray(buffer, int(n)).contains("quit")) {
            input.setEnabled(false);
            driver.quit();
        }
    });
    try {
        if (!driver.start()) {
            std::fputs("the server book did not open\n", stderr);
            return 1;
        }
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
