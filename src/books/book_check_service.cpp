#include "books/book_check_service.h"

#include "data/catalog.h"
#include "data/database.h"
#include "data/money.h"
#include "data/name_text.h"

#include <functional>
#include <vector>

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }

QString where(const QString& book) { return QStringLiteral("账簿“%1”：").arg(book); }

QString amount(const MoneyTotal& m) { return m.toDisplay(); }

MoneyTotal total(const QVariant& v) { return MoneyTotal::fromSql(v); }

// Names compare as the data file compares them (letter case of ASCII ignored).
QString folded(const QString& s) { return NameText::caseKey(s); }

// What a record moves on the accounts it names: per account column, the SQL
// amount (over the record's row "r") that its journal rows net to there.
struct Side {
    const char* accountColumn;
    const char* amount;
};

// The income and expense records an investment return books (and their offsets
// when it is deleted) carry the investment's category and move nothing: the
// return's own journal rows did.
const char* const kInvestmentResult = "r.Remark IN ('投资收益','投资亏损','删除投资记录')";

// A kind of record whose journal rows (theT = table, theID = ID) must net to
// its effect.  Per-account kinds list their sides; kinds whose amount is
// later settled or changed are checked over all accounts together, by
// `effect` (SQL over "r", with %1 standing for the record's key; r's columns
// are NULL when the record was deleted).
struct RecordKind {
    const char* table;
    const char* caption;       // "收入记录"
    const char* dateColumn;
    std::vector<Side> sides;
    const char* effect = nullptr;
    // Records of the kind that move nothing by design (SQL over "r").
    const char* movesNothing = nullptr;
    // A claim written off keeps its journal rows but owes nothing any more,
    // and the write-off leaves no row of its own; the claim may be lent more
    // or edited afterwards.  So its journal may show more money out than its
    // amounts explain, never less.
    bool writeOffs = false;
};

// The row a claim's write-off leaves: the loss, with no account.
constexpr const char* kWrittenOff = "r.AName='' AND r.Remark='坏账'";

// Each kind's effect on the accounts is stated here again on purpose, not
// read from the booking descriptors: the check is an independent witness of
// what the booking code does (it caught a transfer that did not move its
// target account, which a check built from the same rows would have missed).
const std::vector<RecordKind>& recordKinds()
{
    static const std::vector<RecordKind> kinds = {
        {"InTable", "收入记录", "IDate", {{"AName", "r.IMoney"}}, nullptr, kInvestmentResult},
        {"OutTable", "支出记录", "ODate", {{"AName", "-r.OMoney"}}, nullptr, kInvestmentResult},
        {"ChangeT", "转账记录", "CDate", {{"OldN", "-r.CMoney"}, {"NewN", "r.CMoney"}}},
        {"BorrowR", "还债记录", "RDate", {{"AName", "-r.RMoney"}}},
        {"DebtR", "收债记录", "RDate", {{"AName", "r.RMoney"}}},
        {"TTableR", "收益记录", "RDate", {{"AName", "r.RMoney+r.SMoney"}}},
        {"BList", "债务增减记录", "theDate", {{"AName", "r.theMoney"}}},
        {"DList", "债权增减记录", "theDate", {{"AName", "-r.theMoney"}}, nullptr, kWrittenOff},
        {"TList", "投资增减记录", "theDate", {{"AName", "-r.theMoney"}}},
        // Borrowed money came in: what is still owed plus what was repaid,
        // less the later increases and decreases (their own rows moved those).
        {"Borrow", "债务记录", "BDate", {},
         "COALESCE(r.BMoney+r.RMoney,0)-(SELECT MONEYSUM(theMoney) FROM BList WHERE BID=%1)"},
        {"Debt", "债权记录", "DDate", {},
         "-(COALESCE(r.DMoney+r.RMoney,0)-(SELECT MONEYSUM(theMoney) FROM DList WHERE DID=%1))", nullptr, true},
        {"TTable", "投资记录", "TDate", {},
         "-(COALESCE(r.TMoney,0)+(SELECT MONEYSUM(RMoney) FROM TTableR WHERE TID=%1)"
         "-(SELECT MONEYSUM(theMoney) FROM TList WHERE TID=%1))"},
    };
    return kinds;
}

// A settled amount kept on the record and the child rows it sums.
struct Settlement {
    const char* table;
    const char* caption;         // "债务记录"
    const char* settledCaption;  // "已还金额"
    const char* childTable;
    const char* childCaption;    // "还债记录"
    const char* keyColumn;       // "BID"
    const char* childAmount;     // "RMoney"
};

const Settlement kSettlements[] = {
    {"Borrow", "债务记录", "已还金额", "BorrowR", "还债记录", "BID", "RMoney"},
    {"Debt", "债权记录", "已收金额", "DebtR", "收债记录", "DID", "RMoney"},
    {"TTable", "投资记录", "收益金额", "TTableR", "收益记录", "TID", "SMoney"},
};

// A name a record holds and the list that must hold it in the same book.
struct NameUse {
    const char* table;
    const char* column;
    QString caption;           // "收入记录"
    const char* listTable;
    const char* listColumn;
    QString listCaption;       // "收入类别"
    QString exempt = {};       // rows that need not hold a name of the list (SQL over "r")
    // Records keep a name deleted from its list; budgets go with their name.
    bool keepsDeletedNames = true;
};

QString recordCaption(const char* table)
{
    for (const RecordKind& k : recordKinds())
        if (qstrcmp(k.table, table) == 0)
            return L(k.caption);
    return {};
}

// The names the records and budgets hold: every column the catalog lists as
// holding a name of a list, in a booking table or a budget.
const std::vector<NameUse>& nameUses()
{
    static const std::vector<NameUse> uses = [] {
        std::vector<NameUse> records, budgets;
        for (NameList list : {NameList::Income, NameList::Expense, NameList::Investment, NameList::Contact,
                              NameList::Account, NameList::Family}) {
            const NameListInfo& l = nameListInfo(list);
            for (const NameColumn& c : nameColumns(list)) {
                if (isBookingTable(c.table)) {
                    NameUse use{c.table, c.column, recordCaption(c.table), l.table, l.nameColumn, L(l.word)};
                    // An investment's result keeps the investment's category, also
                    // after the category is renamed; a write-off names no account.
                    if (qstrcmp(c.column, l.nameColumn) == 0 && (list == NameList::Income || list == NameList::Expense))
                        use.exempt = L(kInvestmentResult);
                    else if (qstrcmp(c.table, "DList") == 0 && list == NameList::Account)
                        use.exempt = L(kWrittenOff);
                    records.push_back(use);
                } else if (qstrcmp(c.table, "Budget") == 0) {
                    // Budgets name a category of their kind and a member, or the
                    // whole household ('').
                    const QString exempt = c.filterColumn ? QStringLiteral("r.%1<>'%2'").arg(L(c.filterColumn), L(c.filterValue))
                                                          : QStringLiteral("r.%1=''").arg(L(c.column));
                    budgets.push_back({c.table, c.column, QStringLiteral("预算"), l.table, l.nameColumn, L(l.word), exempt, false});
                }
            }
        }
        records.insert(records.end(), budgets.begin(), budgets.end());
        return records;
    }();
    return uses;
}

// Amounts a user types: none may pass the money limit.
struct AmountColumn {
    const char* table;
    const char* column;
    const char* caption;   // "收入记录的金额"
};

const AmountColumn kAmounts[] = {
    {"InTable", "IMoney", "收入记录的金额"},
    {"OutTable", "OMoney", "支出记录的金额"},
    {"ChangeT", "CMoney", "转账记录的金额"},
    {"BorrowR", "RMoney", "还债记录的金额"},
    {"DebtR", "RMoney", "收债记录的金额"},
    {"TTableR", "RMoney", "收益记录的收回本金"},
    {"TTableR", "SMoney", "收益记录的收益金额"},
    {"BList", "theMoney", "债务增减记录的金额"},
    {"DList", "theMoney", "债权增减记录的金额"},
    {"TList", "theMoney", "投资增减记录的金额"},
    {"UList", "theIn", "日志的收入"},
    {"UList", "theOut", "日志的支出"},
    {"UPlan", "PMoney", "计划的金额"},
    {"UWarn", "WMoney", "提醒的金额"},
    {"Budget", "BMoney", "预算的金额"},
};

// Stored sums that may grow past what one typed amount can be, but must stay
// whole cents: a REAL here is an overflow that already happened.
const AmountColumn kWholeCents[] = {
    {"SAccount", "AMoney", "账户余额"},
    {"Borrow", "BMoney", "债务记录的债务金额"},
    {"Borrow", "RMoney", "债务记录的已还金额"},
    {"Debt", "DMoney", "债权记录的债权金额"},
    {"Debt", "RMoney", "债权记录的已收金额"},
    {"TTable", "TMoney", "投资记录的投资金额"},
    {"TTable", "RMoney", "投资记录的收益金额"},
    {"UList", "AMoney", "日志的本次余额"},
};

// Findings of one step, at most kListedPerKind of them listed.
class Findings {
public:
    explicit Findings(QStringList& out) : out_(out) {}
    ~Findings()
    {
        if (count_ > BookCheckService::kListedPerKind)
            out_ << QStringLiteral("……同类问题另有 %1 处未列出").arg(count_ - BookCheckService::kListedPerKind);
    }
    void add(const QString& line)
    {
        if (++count_ <= BookCheckService::kListedPerKind)
            out_ << line;
    }
    // Runs `sql` and adds a finding for each row `finding` has something to
    // say about (an empty text: nothing wrong), after the row's book (its
    // first column).
    void eachRow(Database& db, const QString& sql, const QVariantList& params,
                 const std::function<QString(const QSqlQuery&)>& finding)
    {
        QSqlQuery& q = db.run(sql, params);
        while (q.next()) {
            const QString said = finding(q);
            if (!said.isEmpty())
                add(where(q.value(0).toString()) + said);
        }
        q.finish();
    }

private:
    QStringList& out_;
    int count_ = 0;
};

QString mismatch(const MoneyTotal& have, const MoneyTotal& want)
{
    return QStringLiteral("%1，应为 %2（相差 %3）").arg(amount(have), amount(want), amount(have - want));
}

void checkBalances(Database& db, QStringList& out)
{
    {
        Findings(out).eachRow(db, QStringLiteral(
            "SELECT a.BName, a.AName, a.AMoney,"
            " (SELECT MONEYSUM(u.theIn) FROM UList u WHERE u.BName=a.BName AND u.AName=a.AName),"
            " (SELECT MONEYSUM(u.theOut) FROM UList u WHERE u.BName=a.BName AND u.AName=a.AName)"
            " FROM SAccount a ORDER BY a.BName, a.ID"), {}, [](const QSqlQuery& q) {
            const MoneyTotal balance = total(q.value(2)), journal = total(q.value(3)) - total(q.value(4));
            if (balance == journal)
                return QString();
            return QStringLiteral("账户“%1”的余额为 %2，日志（开户加收入减支出）合计为 %3（相差 %4）")
                .arg(q.value(1).toString(), amount(balance), amount(journal), amount(balance - journal));
        });
    }
    Findings(out).eachRow(db, QStringLiteral(
        "SELECT u.BName, u.AName, MONEYSUM(u.theIn), MONEYSUM(u.theOut), count(*) FROM UList u"
        " WHERE NOT EXISTS (SELECT 1 FROM SAccount a WHERE a.BName=u.BName AND a.AName=u.AName)"
        " GROUP BY u.BName, u.AName ORDER BY u.BName, u.AName"), {}, [](const QSqlQuery& q) {
        const MoneyTotal net = total(q.value(2)) - total(q.value(3));
        const QString account = q.value(1).toString();
        if (account.isEmpty())
            return QStringLiteral("日志中有 %1 行没有账户名称（收入减支出合计 %2）").arg(q.value(4).toLongLong()).arg(amount(net));
        if (!net.isZero())
            return QStringLiteral("日志中账户“%1”的 %2 行合计 %3，但账户列表中没有该账户")
                .arg(account).arg(q.value(4).toLongLong()).arg(amount(net));
        return QString();
    });
}

bool checkRunningBalances(Database& db, QStringList& out, const std::function<bool()>& keepGoing)
{
    Findings f(out);
    QSqlQuery& q = db.run(QStringLiteral(
        "SELECT BName, AName, ID, theDate, theIn, theOut, AMoney FROM UList ORDER BY BName, AName, ID"));
    QString book, account;
    MoneyTotal previous;
    qint64 rows = 0;
    while (q.next()) {
        if (++rows % 20000 == 0 && keepGoing && !keepGoing()) {
            q.finish();
            return false;
        }
        const QString b = q.value(0).toString(), a = q.value(1).toString();
        if (folded(b) != folded(book) || folded(a) != folded(account)) {
            book = b;
            account = a;
            previous = MoneyTotal();
        }
        const MoneyTotal stored = total(q.value(6));
        const MoneyTotal expected = previous + total(q.value(4)) - total(q.value(5));
        if (!(stored == expected))
            f.add(where(b) + QStringLiteral("账户“%1”的日志行（ID %2，%3）本次余额为 %4")
                                 .arg(a, q.value(2).toString(), q.value(3).toString(), mismatch(stored, expected)) +
                  QStringLiteral("，按上一行余额加收入减支出计"));
        previous = stored;
    }
    q.finish();
    return true;
}

void checkRecords(Database& db, const RecordKind& k, QStringList& out)
{
    Findings f(out);
    const QString table = QLatin1String(k.table);
    const QString caption = L(k.caption);
    auto label = [&](const QVariant& id, const QVariant& date) {
        return date.isNull() ? QStringLiteral("已删除的%1（ID %2）").arg(caption, id.toString())
                             : QStringLiteral("%1（ID %2，%3）").arg(caption, id.toString(), date.toString());
    };
    if (k.effect) {
        // All accounts together: the journal rows of each record, then records with none.
        const QString effect = QString::fromLatin1(k.effect);
        f.eachRow(db, QStringLiteral(
            "SELECT j.BName, j.theID, r.%2, j.i, j.o, %3 FROM"
            " (SELECT BName, theID, MONEYSUM(theIn) i, MONEYSUM(theOut) o FROM UList WHERE theT=? GROUP BY BName, theID) j"
            " LEFT JOIN %1 r ON r.ID=j.theID ORDER BY j.BName, j.theID")
                          .arg(table, QLatin1String(k.dateColumn), effect.arg(QStringLiteral("j.theID"))),
                  {table}, [&](const QSqlQuery& q) {
            const MoneyTotal have = total(q.value(3)) - total(q.value(4)), want = total(q.value(5));
            if (have == want || (have < want && k.writeOffs))
                return QString();
            return label(q.value(1), q.value(2)) + QStringLiteral("的日志收入减支出合计为 ") + mismatch(have, want);
        });
        f.eachRow(db, QStringLiteral(
            "SELECT r.BName, r.ID, r.%2, %3 FROM %1 r WHERE NOT EXISTS (SELECT 1 FROM UList u WHERE u.theT=? AND u.theID=r.ID)"
            " ORDER BY r.BName, r.ID")
                          .arg(table, QLatin1String(k.dateColumn), effect.arg(QStringLiteral("r.ID"))),
                  {table}, [&](const QSqlQuery& none) {
            const MoneyTotal want = total(none.value(3));
            if (want.isZero())
                return QString();
            return label(none.value(1), none.value(2)) + QStringLiteral("没有日志行，应合计 %1").arg(amount(want));
        });
        return;
    }

    // Account by account.
    QString expected;
    for (const Side& s : k.sides)
        expected += QStringLiteral(" + CASE WHEN r.%1=j.AName THEN %2 ELSE 0 END")
                        .arg(QLatin1String(s.accountColumn), QLatin1String(s.amount));
    f.eachRow(db, QStringLiteral(
        "SELECT j.BName, j.theID, r.%2, j.AName, j.i, j.o, 0%3 FROM"
        " (SELECT BName, theID, AName, MONEYSUM(theIn) i, MONEYSUM(theOut) o FROM UList WHERE theT=?"
        "  GROUP BY BName, theID, AName) j"
        " LEFT JOIN %1 r ON r.ID=j.theID ORDER BY j.BName, j.theID, j.AName")
                      .arg(table, QLatin1String(k.dateColumn), expected),
              {table}, [&](const QSqlQuery& q) {
        const MoneyTotal have = total(q.value(4)) - total(q.value(5)), want = total(q.value(6));
        if (have == want)
            return QString();
        return label(q.value(1), q.value(2)) + QStringLiteral("在账户“%1”的日志合计为 ").arg(q.value(3).toString()) +
               mismatch(have, want);
    });
    for (const Side& s : k.sides) {
        const QString column = QLatin1String(s.accountColumn);
        f.eachRow(db, QStringLiteral(
            "SELECT r.BName, r.ID, r.%2, r.%3, %4 FROM %1 r WHERE %4<>0%5"
            " AND NOT EXISTS (SELECT 1 FROM UList u WHERE u.theT=? AND u.theID=r.ID AND u.AName=r.%3)"
            " ORDER BY r.BName, r.ID")
                          .arg(table, QLatin1String(k.dateColumn), column, QLatin1String(s.amount),
                               k.movesNothing ? QStringLiteral(" AND NOT (%1)").arg(QString::fromUtf8(k.movesNothing))
                                              : QString()),
                  {table}, [&](const QSqlQuery& none) {
            return label(none.value(1), none.value(2)) +
                   QStringLiteral("在账户“%1”没有日志行，应合计 %2").arg(none.value(3).toString(), amount(total(none.value(4))));
        });
    }
}

void checkSettlements(Database& db, QStringList& out)
{
    Findings f(out);
    for (const Settlement& s : kSettlements) {
        f.eachRow(db, QStringLiteral("SELECT p.BName, p.ID, p.RMoney, (SELECT MONEYSUM(c.%3) FROM %2 c WHERE c.%4=p.ID)"
                                     " FROM %1 p ORDER BY p.BName, p.ID")
                          .arg(QLatin1String(s.table), QLatin1String(s.childTable), QLatin1String(s.childAmount),
                               QLatin1String(s.keyColumn)),
                  {}, [&](const QSqlQuery& q) {
            const MoneyTotal have = total(q.value(2)), want = total(q.value(3));
            if (have == want)
                return QString();
            return QStringLiteral("%1（ID %2）的%3为 %4，%5合计为 %6（相差 %7）")
                .arg(L(s.caption), q.value(1).toString(), L(s.settledCaption), amount(have), L(s.childCaption),
                     amount(want), amount(have - want));
        });
        f.eachRow(db, QStringLiteral("SELECT c.BName, c.ID, c.%2 FROM %1 c WHERE NOT EXISTS"
                                     " (SELECT 1 FROM %3 p WHERE p.ID=c.%2) ORDER BY c.BName, c.ID")
                          .arg(QLatin1String(s.childTable), QLatin1String(s.keyColumn), QLatin1String(s.table)),
                  {}, [&](const QSqlQuery& orphans) {
            return QStringLiteral("%1（ID %2）所属的%3（ID %4）不存在")
                .arg(L(s.childCaption), orphans.value(1).toString(), L(s.caption), orphans.value(2).toString());
        });
    }
}

// A record without a name is a fault.  A name its list no longer holds is a
// note: deleting a member, contact, account or category keeps the name on the
// records that use it, by design.
void checkNames(Database& db, QStringList& out, QStringList& notes)
{
    Findings faults(out), kept(notes);
    // A file made before a later table (budgets) was added is checked without it.
    const QStringList present = db.tables();
    for (const NameUse& n : nameUses()) {
        if (!present.contains(QLatin1String(n.table), Qt::CaseInsensitive))
            continue;
        QSqlQuery& q = db.run(QStringLiteral("SELECT r.BName, r.%2, count(*) FROM %1 r WHERE NOT EXISTS"
                                             " (SELECT 1 FROM %3 l WHERE l.BName=r.BName AND l.%4=r.%2)%5"
                                             " GROUP BY r.BName, r.%2 ORDER BY r.BName, r.%2")
                                  .arg(QLatin1String(n.table), QLatin1String(n.column), QLatin1String(n.listTable),
                                       QLatin1String(n.listColumn),
                                       n.exempt.isEmpty() ? QString() : QStringLiteral(" AND NOT (%1)").arg(n.exempt)));
        while (q.next()) {
            const QString book = where(q.value(0).toString()), name = q.value(1).toString();
            if (name.isEmpty())
                faults.add(book + QStringLiteral("%1 条%2没有%3").arg(q.value(2).toString(), n.caption, n.listCaption));
            else if (n.keepsDeletedNames)
                kept.add(book + QStringLiteral("%1 条%2使用的%3“%4”已不在%3列表中，记录保留这个名称")
                                    .arg(q.value(2).toString(), n.caption, n.listCaption, name));
            else
                faults.add(book + QStringLiteral("%1 条%2使用的%3“%4”不在%3列表中")
                                      .arg(q.value(2).toString(), n.caption, n.listCaption, name));
        }
        q.finish();
    }
}

void checkAmounts(Database& db, QStringList& out)
{
    Findings f(out);
    const QStringList present = db.tables();
    for (const AmountColumn& a : kAmounts) {
        if (!present.contains(QLatin1String(a.table), Qt::CaseInsensitive))
            continue;
        f.eachRow(db, QStringLiteral("SELECT BName, ID, %2, typeof(%2) FROM %1"
                                     " WHERE typeof(%2)<>'integer' OR %2>? OR %2<? ORDER BY BName, ID")
                          .arg(QLatin1String(a.table), QLatin1String(a.column)),
                  {Money::kMaxCents, -Money::kMaxCents}, [&](const QSqlQuery& q) {
            return q.value(3).toString() == QLatin1String("integer")
                       ? QStringLiteral("%1（ID %2）为 %3，超出金额上限 %4")
                             .arg(L(a.caption), q.value(1).toString(), amount(total(q.value(2))),
                                  Money::fromCents(Money::kMaxCents).toDisplay())
                       : QStringLiteral("%1（ID %2）不是整数分：%3").arg(L(a.caption), q.value(1).toString(), q.value(2).toString());
        });
    }
    for (const AmountColumn& a : kWholeCents) {
        f.eachRow(db, QStringLiteral("SELECT BName, ID, %2 FROM %1 WHERE typeof(%2)<>'integer' ORDER BY BName, ID")
                          .arg(QLatin1String(a.table), QLatin1String(a.column)),
                  {}, [&](const QSqlQuery& q) {
            return QStringLiteral("%1（ID %2）不是整数分：%3，已超出可记录的范围")
                .arg(L(a.caption), q.value(1).toString(), q.value(2).toString());
        });
    }
}

} // namespace

BookCheckService::BookCheckService(Database& db) : db_(db) {}

QStringList BookCheckService::check(const std::function<bool(int, int)>& progress, QStringList* notes)
{
    QStringList out, kept;
    std::vector<std::function<bool()>> steps;
    const int total = int(recordKinds().size()) + 5;
    int done = 0;
    auto keepGoing = [&] { return !progress || progress(done, total); };
    steps.push_back([&] { checkBalances(db_, out); return true; });
    steps.push_back([&] { return checkRunningBalances(db_, out, keepGoing); });
    for (const RecordKind& k : recordKinds())
        steps.push_back([&db = db_, &out, &k] { checkRecords(db, k, out); return true; });
    steps.push_back([&] { checkSettlements(db_, out); return true; });
    steps.push_back([&] { checkNames(db_, out, kept); return true; });
    steps.push_back([&] { checkAmounts(db_, out); return true; });
    for (const auto& step : steps) {
        if (!keepGoing() || !step()) {
            out << QStringLiteral("检查已取消，以上只是部分结果");
            return out;
        }
        ++done;
    }
    if (progress)
        progress(done, total);
    if (notes)
        *notes = kept;
    return out;
}
