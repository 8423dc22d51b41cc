/*
 * Builds a whole sample book inside one transaction, with every random choice drawn from one
 * Mersenne Twister seeded from the options. fillSampleBook first writes the book's settings rows,
 * members, category and contact names and accounts. It then rolls each record's kind from 0 to 99
 * and inserts the matching table row. Generator::journal adds each money movement to UList and
 * keeps a running balance in cents per account, which is finally written to SAccount. Debts,
 * claims and investments are queued by ID so later rolls can repay, collect or return them, and
 * addBudgets can derive expense budgets from the rows just written.
 */
#include "datagen/sample_book.h"

#include "data/database.h"
#include "data/pinyin.h"

#include <QHash>

#include <algorithm>
#include <random>

namespace {

const QString kOn = QStringLiteral("启用");

// Shared state for one fillSampleBook call: the database, the options, the random engine, running
// balances and the counts that are returned.
struct Generator {
    Database& db;
    const SampleBookOptions& opt;
    std::mt19937 rng;
    // Starts empty; the opening journal row of each account puts its first amount here, so each
    // value is the opening amount plus every later journal row.
    QHash<QString, qint64> balance;   // cents per account
    SampleBookCounts counts;

    // Inclusive on both ends, e.g. uniform(0, 99) gives one of 100 values.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // The list must not be empty, since the index range is 0 to size-1.
    template <class T> const T& pick(const QList<T>& list) { return list[uniform(0, int(list.size()) - 1)]; }

    // dayIndex 0 is lastDay itself and larger values go back in time, e.g. 1 is the day before.
    QString dayText(int dayIndex) const
    {
        return opt.lastDay.addDays(-dayIndex).toString(QStringLiteral("yyyy-MM-dd"));
    }

    // in and out are cents; the row stores the balance after applying them, so journal rows must
    // be written in the order the movements happen.
    void journal(const QString& date, const QString& type, const QString& remark, qint64 in, qint64 out,
                 const QString& account, const QString& member, const char* table, qint64 key)
    {
        qint64& b = balance[account];
        b += in - out;
        db.run(QStringLiteral("INSERT INTO UList(theDate,theType,Remark,theIn,theOut,AName,AMoney,FName,BName,theT,theID,theE)"
                              " VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"),
               {date, type, remark, in, out, account, b, member, opt.book, QString::fromLatin1(table), key,
                QStringLiteral("新增")});
        ++counts.journal;
    }
};

} // namespace

QStringList sampleIncomeCategories()
{
    return {QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("补助津贴"), QStringLiteral("中奖奖金"),
            QStringLiteral("稿费版税收入"), QStringLiteral("经营所得"), QStringLiteral("分红"), QStringLiteral("利息收入"),
            QStringLiteral("租赁所得"), QStringLiteral("其他收入")};
}

QStringList sampleExpenseCategories()
{
    return {QStringLiteral("食品"), QStringLiteral("水费"), QStringLiteral("电费"), QStringLiteral("煤气费"),
            QStringLiteral("衣服"), QStringLiteral("日常用品"), QStringLiteral("房租"), QStringLiteral("医疗药品费"),
            QStringLiteral("手机费"), QStringLiteral("上网费"), QStringLiteral("学杂费"), QStringLiteral("书籍及音像"),
            QStringLiteral("外出就餐"), QStringLiteral("旅游度假"), QStringLiteral("娱乐费"), QStringLiteral("汽油费"),
            QStringLiteral("停车过路费"), QStringLiteral("礼品礼金"), QStringLiteral("按揭还款"), QStringLiteral("其他支出")};
}

QStringList sampleInvestmentCategories()
{
    return {QStringLiteral("股票"), QStringLiteral("基金"), QStringLiteral("国债"), QStringLiteral("保险"),
            QStringLiteral("贵金属")};
}

QStringList sampleMembers()
{
    return {QStringLiteral("爸爸"), QStringLiteral("妈妈"), QStringLiteral("儿子"), QStringLiteral("女儿")};
}

QStringList sampleContacts()
{
    return {QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("李娜"), QStringLiteral("刘强"),
            QStringLiteral("陈静"), QStringLiteral("杨洋")};
}

QStringList sampleAccounts()
{
    return {QStringLiteral("现金"), QStringLiteral("工商银行卡"), QStringLiteral("建设银行卡"), QStringLiteral("支付宝"),
            QStringLiteral("微信钱包"), QStringLiteral("招商信用卡")};
}

// The result depends only on n and seed, because a local engine is used. Each name is one surname
// character plus one or two given-name characters, so two or three characters in all.
QStringList samplePersonNames(int n, unsigned seed)
{
    static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    static const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红娥玲芬燕彬鹏辉斌宇浩凯健俊帆帅旭宁欣怡梓涵子轩雨泽晨博文");
    std::mt19937 rng(seed);
    QStringList names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) {
        QString name = surnames[std::uniform_int_distribution<int>(0, int(surnames.size()) - 1)(rng)];
        const int len = std::uniform_int_distribution<int>(1, 2)(rng);
        for (int k = 0; k < len; ++k)
            name += given[std::uniform_int_distribution<int>(0, int(given.size()) - 1)(rng)];
        names << name;
    }
    return names;
}

namespace {

// Budgets for the categories the book spends on, from the month of `first`.
int addBudgets(Database& db, const QString& book, QDate first, QDate last)
{
    // Budgets cover whole months, so the range starts on the first day of the first month.
    const QString from = QDate(first.year(), first.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString thisMonth = QDate(last.year(), last.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    // The upper bound is exclusive, so the day after last includes last itself.
    const QString end = last.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // E.g. 2017-01-12 to 2026-12-12 gives 9*12 + 12 - 1 + 1 = 120 months. The floor of 1 keeps the
    // later division from dividing by zero.
    const int months = std::max(1, (last.year() - first.year()) * 12 + last.month() - first.month() + 1);
    struct Spent { QString category; qint64 perMonth; qint64 now; };
    std::vector<Spent> spent;
    // For each expense category: the total over the range, the part from this month on, sorted by
    // total, largest first.
    QSqlQuery& q = db.run(QStringLiteral("SELECT OName, sum(OMoney), sum(CASE WHEN ODate>=? THEN OMoney ELSE 0 END) FROM OutTable "
                                         "WHERE BName=? AND ODate>=? AND ODate<? GROUP BY OName ORDER BY 2 DESC"),
                          {thisMonth, book, from, end});
    while (q.next())
        spent.push_back({q.value(0).toString(), q.value(1).toLongLong() / months, q.value(2).toLongLong()});
    q.finish();
    // The six largest; the one spent most on this month is over budget.
    if (spent.size() > 6)
        spent.resize(6);
    // On an empty list this is end(), so no budget is marked over. On ties the first, larger-total
    // category wins.
    const auto over = std::max_element(spent.begin(), spent.end(), [](const Spent& a, const Spent& b) { return a.now < b.now; });
    int n = 0;
    const QString month = from.left(7);
    for (auto it = spent.begin(); it != spent.end(); ++it) {
        // 10000 cents, the step and the minimum of every budget.
        const qint64 hundred = 10000;
        // The over-budget category gets 70% of this month's spending, e.g. 50000 gives 35000. The
        // others get 130% of the larger of their average and this month.
        const qint64 base = it == over ? it->now * 7 / 10 : std::max(it->perMonth, it->now) * 13 / 10;
        // Rounds up to the step, with a minimum of one step, e.g. 35000 becomes 40000 and 0
        // becomes 10000.
        const qint64 amount = std::max<qint64>(hundred, (base + hundred - 1) / hundred * hundred);
        // What one month leaves of the smallest budget moves into the next.
        const bool carry = it + 1 == spent.end() && it != over;
        // Every budget is recorded per month (EveryMonth 1) for the whole household, since FName
        // is empty.
        db.run(QStringLiteral("INSERT INTO Budget(BName, theT, theType, FName, theMonth, BMoney, EveryMonth, Carry) VALUES(?,?,?,?,?,?,1,?)"),
               {book, QStringLiteral("OutD"), it->category, QString(), month, amount, carry ? 1 : 0});
        ++n;
    }
    return n;
}

} // namespace

SampleBookCounts fillSampleBook(Database& db, const SampleBookOptions& opt)
{
    // Seeding here makes the whole book follow from opt.seed, because every draw below goes
    // through g.rng in a fixed order.
    Generator g{db, opt, std::mt19937(opt.seed), {}, {}};
    const QString book = opt.book;
    // Days between lastDay and the same date years earlier, e.g. 10 years back from 2026-12-12 is
    // 3652 days. The floor of 1 guards years of 0.
    const int days = std::max(1, int(opt.lastDay.toJulianDay() - opt.lastDay.addYears(-opt.years).toJulianDay()));

    // Everything below, budgets included, stays uncommitted until the commit at the end.
    Transaction tx(db);
    // The book is dated on the oldest generated day.
    db.run(QStringLiteral("INSERT INTO SBook(BName,BPass,BDate,Remark,thePX,theJZPX) VALUES(?,'',?,'',5,3)"),
           {book, g.dayText(days)});
    db.run(QStringLiteral("INSERT INTO SMRX(BName,BPassKG,BPass,FName,AName,IName,OName,TName,PName,D_I,D_O,D_C,D_B,D_D,D_T,TX_M,TX_T)"
                          " VALUES(?,0,'','','','','','','',0,0,0,0,0,0,-1,0)"),
           {book});

    const QStringList members = sampleMembers();
    for (const QString& m : members)
        db.run(QStringLiteral("INSERT INTO SFamily(FName,BName,thePY,theGX,BirDate,Remark) VALUES(?,?,?,'','','')"),
               {m, book, PinyinInitials(m)});
    // Table and column come only from the literals passed below. Each name starts with theState
    // kOn and theCount 0.
    auto names = [&](const char* table, const char* column, const QStringList& list) {
        for (const QString& n : list)
            db.run(QStringLiteral("INSERT INTO %1(%2,thePY,BName,Remark,theState,theCount) VALUES(?,?,?,'',?,0)")
                       .arg(QLatin1String(table), QLatin1String(column)),
                   {n, PinyinInitials(n), book, kOn});
    };
    names("InD", "IName", sampleIncomeCategories());
    names("OutD", "OName", sampleExpenseCategories());
    names("TD", "TName", sampleInvestmentCategories());
    names("PD", "PName", sampleContacts());

    // Accounts open with an amount and an "开户" journal row.
    const QStringList accounts = sampleAccounts();
    // Parallel to sampleAccounts and indexed by i, so that list may hold at most six entries.
    static const char* const types[] = {"现金", "银行卡", "银行卡", "电子账户", "电子账户", "信用卡"};
    for (int i = 0; i < accounts.size(); ++i) {
        // Every account but index 5 opens with 1000 to 50000 whole yuan, in cents. Index 5 opens
        // owing 500 to 3000 yuan in household mode, or at 0 otherwise.
        const qint64 opening = i != 5 ? qint64(g.uniform(1000, 50000)) * 100
                               : opt.household ? -qint64(g.uniform(500, 3000)) * 100 : 0;
        // Owners alternate between the first two members.
        const QString owner = members[i % 2];
        db.run(QStringLiteral("INSERT INTO SAccount(AName,BName,thePY,theState,theCount,Remark,AMoney,theType,FName)"
                              " VALUES(?,?,?,?,0,'',0,?,?)"),
               {accounts[i], book, PinyinInitials(accounts[i]), kOn, QString::fromUtf8(types[i]), owner});
        const qint64 key = db.lastInsertId();
        // The opening amount enters only as this journal row. SAccount.AMoney stays 0 until the
        // balances are written after the loop.
        g.journal(g.dayText(days), QStringLiteral("开户"), QString(), opening, 0, accounts[i], owner, "SAccount", key);
    }

    const QStringList incomes = sampleIncomeCategories(), expenses = sampleExpenseCategories(),
                      investments = sampleInvestmentCategories(), contacts = sampleContacts();
    const QStringList remarks = {QString(), QString(), QStringLiteral("月初"), QStringLiteral("超市"),
                                 QStringLiteral("网购"), QStringLiteral("朋友聚会"), QStringLiteral("年终")};
    QList<qint64> openDebts, openClaims, openInvestments;

    for (int r = 0; r < opt.records; ++r) {
        // Dates run from the oldest day to the newest, so IDs increase with dates.
        const QString date = g.dayText(days - int(qint64(r) * days / std::max(1, opt.records)));
        const QString member = g.pick(members);
        QString account = g.pick(accounts);
        const QString remark = g.pick(remarks);
        // 0-24 income, 25-69 expense, 70-79 transfer, 80-82 borrow, 83-84 repay, 85-87 lend, 88-89
        // collect, 90-92 invest, 93-94 return, 95-97 plan, 98-99 note. When a queue is empty, its
        // roll falls through to the next branch, e.g. 83 with no open debts lends instead.
        const int kind = g.uniform(0, 99);
        // The last account, index 5 above.
        const QString creditCard = accounts.last();
        if (opt.household) {
            // Money comes in and goes out of the cards and wallets; the credit
            // card only pays for things (a third of the expenses).
            const QStringList funds = accounts.mid(0, accounts.size() - 1);
            // Only expense rolls draw the extra 0-2, so the engine's sequence differs from
            // non-household mode. Transfers therefore always start from a fund, never from the
            // credit card.
            account = kind >= 25 && kind < 70 && g.uniform(0, 2) == 0 ? creditCard : g.pick(funds);
        }
        // A part of what is owed, in whole yuan, or all of it when little is left.
        auto instalment = [&](qint64 owed) {
            if (!opt.household || owed <= 50000)
                return owed;
            return owed * g.uniform(30, 70) / 100 / 100 * 100;
        };
        if (kind < 25) {
            const QString cat = g.pick(incomes);
            // 1 cent to 15000 yuan.
            const qint64 amount = qint64(g.uniform(100, 1500000));
            db.run(QStringLiteral("INSERT INTO InTable(BName,IDate,IName,IMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)"),
                   {book, date, cat, amount, account, member, remark});
            g.journal(date, cat, remark, amount, 0, account, member, "InTable", db.lastInsertId());
            ++g.counts.incomes;
        } else if (kind < 70) {
            const QString cat = g.pick(expenses);
            const qint64 amount = qint64(g.uniform(100, 300000));
            db.run(QStringLiteral("INSERT INTO OutTable(BName,ODate,OName,OMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)"),
                   {book, date, cat, amount, account, member, remark});
            g.journal(date, cat, remark, 0, amount, account, member, "OutTable", db.lastInsertId());
            ++g.counts.expenses;
        } else if (kind < 80) {
            // Stepping to the next account makes the target differ from the source.
            QString target = g.pick(accounts);
            if (target == account)
                target = accounts[(accounts.indexOf(account) + 1) % accounts.size()];
            qint64 amount = qint64(g.uniform(1000, 500000));
            // Every other transfer pays the credit card back, most of what it owes.
            if (opt.household && g.uniform(0, 1) == 0)
                target = creditCard;
            if (opt.household && target == creditCard)
                amount = std::max<qint64>(0, -g.balance.value(creditCard)) * g.uniform(50, 100) / 100;
            // Skipping still uses up this record index, so a book can have fewer bookings than
            // opt.records.
            if (amount <= 0)
                continue;
            const QString note = remark + QStringLiteral(" ") + account + QStringLiteral("->") + target;
            db.run(QStringLiteral("INSERT INTO ChangeT(BName,OldN,NewN,CMoney,CDate,FName,Remark) VALUES(?,?,?,?,?,?,?)"),
                   {book, account, target, amount, date, member, note});
            const qint64 key = db.lastInsertId();
            // Both rows share the ChangeT key: money out of the source, then into the target.
            g.journal(date, QStringLiteral("转账"), note, 0, amount, account, member, "ChangeT", key);
            g.journal(date, QStringLiteral("转账"), note, amount, 0, target, member, "ChangeT", key);
            ++g.counts.transfers;
        } else if (kind < 83) {
            const qint64 amount = qint64(g.uniform(100, 5000)) * 100;
            db.run(QStringLiteral("INSERT INTO Borrow(BName,BDate,BPro,BMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)"),
                   {book, date, g.pick(contacts), amount, account, member, remark});
            const qint64 key = db.lastInsertId();
            // Borrowing brings money into the account.
            g.journal(date, QStringLiteral("债务"), remark, amount, 0, account, member, "Borrow", key);
            openDebts << key;
            ++g.counts.debts;
        } else if (kind < 85 && !openDebts.isEmpty()) {
            // Oldest debt first; a part payment below puts it back at the end of the queue.
            const qint64 id = openDebts.takeFirst();
            const qint64 owed = instalment(db.scalar(QStringLiteral("SELECT BMoney FROM Borrow WHERE ID=?"), {id}).toLongLong());
            if (opt.household && owed < db.scalar(QStringLiteral("SELECT BMoney FROM Borrow WHERE ID=?"), {id}).toLongLong())
                openDebts << id;
            db.run(QStringLiteral("INSERT INTO BorrowR(BID,RDate,RMoney,AName,FName,Remark,BName) VALUES(?,?,?,?,?,?,?)"),
                   {id, date, owed, account, member, remark, book});
            const qint64 key = db.lastInsertId();
            // BMoney keeps what is still owed and RMoney what has been repaid, so a debt settled
            // in full reaches BMoney 0.
            db.run(QStringLiteral("UPDATE Borrow SET BMoney=BMoney-?, RMoney=RMoney+? WHERE ID=?"), {owed, owed, id});
            g.journal(date, QStringLiteral("还债"), remark, 0, owed, account, member, "BorrowR", key);
            ++g.counts.debtRepayments;
        } else if (kind < 88) {
            const qint64 amount = qint64(g.uniform(100, 5000)) * 100;
            db.run(QStringLiteral("INSERT INTO Debt(BName,DDate,DPro,DMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)"),
                   {book, date, g.pick(contacts), amount, account, member, remark});
            const qint64 key = db.lastInsertId();
            // Lending takes money out of the account.
            g.journal(date, QStringLiteral("债权"), remark, 0, amount, account, member, "Debt", key);
            openClaims << key;
            ++g.counts.claims;
        } else if (kind < 90 && !openClaims.isEmpty()) {
            const qint64 id = openClaims.takeFirst();
            const qint64 due = instalment(db.scalar(QStringLiteral("SELECT DMoney FROM Debt WHERE ID=?"), {id}).toLongLong());
            if (opt.household && due < db.scalar(QStringLiteral("SELECT DMoney FROM Debt WHERE ID=?"), {id}).toLongLong())
                openClaims << id;
            db.run(QStringLiteral("INSERT INTO DebtR(DID,RDate,RMoney,AName,FName,Remark,BName) VALUES(?,?,?,?,?,?,?)"),
                   {id, date, due, account, member, remark, book});
            const qint64 key = db.lastInsertId();
            db.run(QStringLiteral("UPDATE Debt SET DMoney=DMoney-?, RMoney=RMoney+? WHERE ID=?"), {due, due, id});
            g.journal(date, QStringLiteral("收债"), remark, due, 0, account, member, "DebtR", key);
            ++g.counts.claimCollections;
        } else if (kind < 93) {
            const QString cat = g.pick(investments);
            // Multiples of 1000 cents, from 100 to 20000 yuan.
            const qint64 amount = qint64(g.uniform(10, 2000)) * 1000;
            db.run(QStringLiteral("INSERT INTO TTable(BName,TDate,TName,TMoney,AName,FName,Remark) VALUES(?,?,?,?,?,?,?)"),
                   {book, date, cat, amount, account, member, remark});
            const qint64 key = db.lastInsertId();
            g.journal(date, cat, remark, 0, amount, account, member, "TTable", key);
            openInvestments << key;
            ++g.counts.investments;
        } else if (kind < 95 && !openInvestments.isEmpty()) {
            const qint64 id = openInvestments.takeFirst();
            const qint64 principal = db.scalar(QStringLiteral("SELECT TMoney FROM TTable WHERE ID=?"), {id}).toLongLong();
            // -20% to +40% of the principal, truncated toward zero, e.g. 50000 with a draw of -7
            // gives -3500.
            const qint64 gain = principal * g.uniform(-20, 40) / 100;
            db.run(QStringLiteral("INSERT INTO TTableR(TID,RDate,RMoney,SMoney,AName,FName,Remark,BName) VALUES(?,?,?,?,?,?,?,?)"),
                   {id, date, principal, gain, account, member, remark, book});
            const qint64 key = db.lastInsertId();
            // The whole principal comes back at once, so TMoney drops to 0 and RMoney gathers the
            // gain.
            db.run(QStringLiteral("UPDATE TTable SET TMoney=TMoney-?, RMoney=RMoney+? WHERE ID=?"), {principal, gain, id});
            // The principal and the gain go into separate journal rows. A loss is written as money
            // out.
            g.journal(date, QStringLiteral("收回本金"), remark, principal, 0, account, member, "TTableR", key);
            if (gain != 0)
                g.journal(date, QStringLiteral("收益"), remark, gain > 0 ? gain : 0, gain < 0 ? -gain : 0, account, member,
                          "TTableR", key);
            ++g.counts.investmentReturns;
        } else if (kind < 98) {
            static const char* const planTypes[] = {"收入", "支出", "投资", "债务", "债权"};
            const int t = g.uniform(0, 4);
            const QString type = QString::fromUtf8(planTypes[t]);
            // Types 3 and 4 both name a contact.
            const QString name = t == 0 ? g.pick(incomes) : t == 1 ? g.pick(expenses) : t == 2 ? g.pick(investments)
                                                                                              : g.pick(contacts);
            const QString due = QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).addDays(30).toString(QStringLiteral("yyyy-MM-dd"));
            db.run(QStringLiteral("INSERT INTO UPlan(BName,PType,PDate,PName,PMoney,AName,FName,PState,Remark) VALUES(?,?,?,?,?,?,?,?,?)"),
                   {book, type, due, name, qint64(g.uniform(100, 100000)), account, member,
                    due <= opt.lastDay.toString(QStringLiteral("yyyy-MM-dd")) ? QStringLiteral("是") : QStringLiteral("否"), remark});
            ++g.counts.plans;
        } else {
            // Plans and notes move no money, so they write no journal rows.
            const QString title = QStringLiteral("记事 %1").arg(r);
            db.run(QStringLiteral("INSERT INTO UThing(BName,TDate,FName,Title,Detail,Summary) VALUES(?,?,?,?,?,?)"),
                   {book, date, member, title, QStringLiteral("第一行\n第二行"), QStringLiteral("第一行 第二行")});
            ++g.counts.notes;
        }
    }

    // Only accounts with journal rows appear here. Each opened with one, so every account gets its
    // final balance.
    for (auto it = g.balance.constBegin(); it != g.balance.constEnd(); ++it)
        db.run(QStringLiteral("UPDATE SAccount SET AMoney=? WHERE BName=? AND AName=?"), {it.value(), book, it.key()});
    if (opt.budgets)
        g.counts.budgets = addBudgets(db, book, opt.lastDay.addYears(-opt.years).addMonths(1), opt.lastDay);
    // Nothing is committed if any statement above fails before this point.
    tx.commit();
    return g.counts;
}
