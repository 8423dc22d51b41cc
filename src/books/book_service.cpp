/*
 * Carries out every change to whole books: logging in with a remembered book and password,
 * creating a book with its starting lists, renaming, deleting and changing the password.
 * Remembering works in one of two ways. When the file's tables are shared across computers, the
 * remembered book and a fingerprint of the stored password live only in the local token store.
 * Otherwise the remembered book sits in SMRB, a hash of a random token sits in SMRX, and the plain
 * token is kept locally. Renaming and deletion walk every table from bookTables() by BName inside
 * one transaction.
 */
#include "books/book_service.h"

#include "books/backup_service.h"
#include "data/common_messages.h"
#include "data/program_state.h"
#include "data/text_limits.h"
#include "books/password.h"
#include "data/gbk.h"
#include "data/name_text.h"
#include "data/pinyin.h"
#include <QCryptographicHash>
#include <vector>

namespace {

QString passwordsDifferMessage() { return QStringLiteral("新密码与确认密码不一致！"); }

// A book's name: typed, cleaned, not empty and not too long.
std::optional<Refusal> bookNameRefusal(const QString& name)
{
    // Only emptiness and the kNameBytes limit are checked here; callers clean the name first and
    // look for duplicates themselves.
    if (name.isEmpty())
        return Refusal{QStringLiteral("账簿名称 不能为空！"), InputField::Name};
    if (tooManyBytes(name, kNameBytes))
        return Refusal{tooLongMessage(QStringLiteral("账簿名称"), kNameBytes), InputField::Name};
    return std::nullopt;
}

} // namespace

BookService::BookService(TfrmDM& dm, LoginTokenStore& tokens) : dm_(dm), db_(dm.db()), tokens_(tokens) {}

QStringList BookService::bookNames() const
{
    return dm_.pickList(PickList::Books);
}

ListQuery BookService::listQuery()
{
    return {{QStringLiteral("ID"), QStringLiteral("BName AS 账簿名称"), QStringLiteral("BDate AS 创建日期"), QStringLiteral("Remark AS 备注")},
            QStringLiteral("SBook"),
            QString(),
            {},
            {{QStringLiteral("ID"), QString(), true}}};
}

QList<BookService::BookRow> BookService::bookRows() const
{
    QList<BookRow> rows;
    QSqlQuery& q = db_.run(listQuery().statement());
    while (q.next())
        rows.append({q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    q.finish();
    return rows;
}

namespace {

// What this computer keeps of a remembered log-in of a server book: derived
// from the book's stored password, so that a password change ends it on every
// computer, and no computer's log-in replaces another's in the shared tables.
QString loginFingerprint(const QString& storedPassword)
{
    // The result is a hex SHA-256 of a fixed prefix plus the stored BPass. It changes whenever
    // BPass changes, so open rejects a log-in that was remembered before a password change.
    return QString::fromLatin1(
        QCryptographicHash::hash((QStringLiteral("Quorvel remembered log-in\n") + storedPassword).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

} // namespace

bool BookService::remembersPerComputer() const
{
    // A server book's tables are shared by every computer of the household.
    return db_.sharedAcrossComputers();
}

BookService::Remembered BookService::remembered() const
{
    // Nothing remembered leaves the book empty and the password false.
    Remembered r;
    if (remembersPerComputer()) {
        // In per-computer mode the book comes from the token store and must still exist in SBook.
        // The password counts only when the local token equals the fingerprint of that book's
        // current BPass.
        const QString book = tokens_.rememberedBook(db_.path());
        if (book.isEmpty())
            return r;
        QSqlQuery& q = db_.run(QStringLiteral("SELECT BName, BPass FROM SBook WHERE BName=?"), {book});
        if (q.next()) {
            r.book = q.value(0).toString();
            const QString token = tokens_.token(db_.path(), r.book);
            r.password = !token.isEmpty() && token == loginFingerprint(q.value(1).toString());
        }
        q.finish();
        return r;
    }
    // In shared-file mode SMRB holds the remembered book, and anything other than exactly one row,
    // none or several, counts as nothing remembered.
    QSqlQuery& q = db_.run(QStringLiteral("SELECT BName FROM SMRB"));
    QStringList books;
    while (q.next())
        books << q.value(0).toString();
    q.finish();
    if (books.size() != 1)
        return r;
    // The book's own spelling, as the list shows it.
    const QVariant name = db_.scalar(QStringLiteral("SELECT BName FROM SBook WHERE BName=?"), {books.first()});
    // SMRB's spelling is the fallback when SBook no longer has the book.
    r.book = name.isValid() ? name.toString() : books.first();
    const QVariant stored = db_.scalar(QStringLiteral("SELECT BPass FROM SMRX WHERE BName=? AND BPassKG=1"), {r.book});
    // The password counts only when SMRX has BPassKG set for the book and its stored hash matches
    // this computer's token.
    r.password = stored.isValid() && Password::tokenMatches(stored.toString(), tokens_.token(db_.path(), r.book));
    return r;
}

std::optional<Refusal> BookService::open(const OpenRequest& req)
{
    if (req.book.isEmpty())
        return Refusal{QStringLiteral("请选择 账簿！如果没有账簿，请退出后新建账簿。"), InputField::Book};
    // A remembered log-in carries no typed password, so the length limit applies only to typed
    // ones.
    if (!req.useRememberedLogin && Gbk::byteLength(req.password) > kPasswordBytes)
        return Refusal{tooLongMessage(QStringLiteral("密码"), kPasswordBytes), InputField::Password};

    // Every failure from here on, an unknown book included, gives this same refusal on the
    // password field.
    const Refusal wrong{wrongPasswordMessage(), InputField::Password};
    QSqlQuery& q = db_.run(QStringLiteral("SELECT BName, BPass, thePX, theJZPX FROM SBook WHERE BName=?"), {req.book});
    if (!q.next()) {
        q.finish();
        return wrong;
    }
    // Later steps use the name as stored in SBook, not as it was passed in.
    const QString book = q.value(0).toString();
    const QString storedPassword = q.value(1).toString();
    const QString listOrder = q.value(2).toString(), entryOrder = q.value(3).toString();
    q.finish();

    const QString token = tokens_.token(db_.path(), book);
    const bool perComputer = remembersPerComputer();
    // A remembered log-in is checked against what its mode keeps: the fingerprint of BPass per
    // computer, or the SMRX token hash otherwise. A typed password is checked against BPass.
    if (req.useRememberedLogin) {
        if (perComputer) {
            if (token.isEmpty() || token != loginFingerprint(storedPassword))
                return wrong;
        } else {
            const QVariant stored = db_.scalar(QStringLiteral("SELECT BPass FROM SMRX WHERE BName=? AND BPassKG=1"), {book});
            if (!stored.isValid() || !Password::tokenMatches(stored.toString(), token))
                return wrong;
        }
    } else if (!Password::matches(storedPassword, req.password)) {
        return wrong;
    }

    // A file opened for viewing keeps what it remembers: nothing is written.
    const bool viewOnly = BackupService::viewOnly(db_);
    QString newToken;
    // Per computer, only the SMRX row is ensured in the shared tables, which gives loadPreferences
    // a row to read. The remembered book and the fingerprint go to the local store whether or not
    // the file is view-only.
    if (perComputer) {
        Transaction tx(db_);
        if (!db_.exists(QStringLiteral("SELECT 1 FROM SMRX WHERE BName=?"), {book}))
            db_.run(QStringLiteral("INSERT INTO SMRX(BName,BPassKG,BPass,TX_M) VALUES(?,0,'',0)"), {book});
        tx.commit();
        tokens_.setRememberedBook(db_.path(), req.rememberBook ? book : QString());
        if (req.rememberPassword)
            tokens_.setToken(db_.path(), book, loginFingerprint(storedPassword));
        else
            tokens_.removeToken(db_.path(), book);
    } else if (!viewOnly) {
        Transaction tx(db_);
        if (req.rememberBook) {
            // SMRB is cleared each time so it holds at most one book, which remembered() requires.
            db_.run(QStringLiteral("DELETE FROM SMRB"));
            db_.run(QStringLiteral("INSERT INTO SMRB(BName) VALUES(?)"), {book});
        } else {
            db_.run(QStringLiteral("DELETE FROM SMRB"));
        }
        if (!db_.exists(QStringLiteral("SELECT 1 FROM SMRX WHERE BName=?"), {book}))
            db_.run(QStringLiteral("INSERT INTO SMRX(BName,BPassKG,BPass,TX_M) VALUES(?,0,'',0)"), {book});
        if (req.rememberPassword) {
            // A remembered log-in keeps its token; a typed password gets a new one.
            if (!req.useRememberedLogin)
                newToken = Password::newToken();
            // newToken stays empty for a remembered log-in, which leaves the existing SMRX hash
            // and local token in place.
            if (!newToken.isEmpty())
                db_.run(QStringLiteral("UPDATE SMRX SET BPass=?, BPassKG=1 WHERE BName=?"), {Password::tokenHash(newToken), book});
        } else {
            db_.run(QStringLiteral("UPDATE SMRX SET BPass='', BPassKG=0 WHERE BName=?"), {book});
        }
        tx.commit();
    }
    // The local token is written only after the commit. It is removed when remembering is off,
    // except for view-only files, where nothing is touched, and per-computer mode, which the
    // branch above already handled.
    if (!newToken.isEmpty())
        tokens_.setToken(db_.path(), book, newToken);
    else if (!req.rememberPassword && !viewOnly && !perComputer)
        tokens_.removeToken(db_.path(), book);

    // The program state switches to the book only after a successful log-in, taking its two sort
    // orders from SBook and its preferences from SMRX.
    ProgramState& state = dm_.state();
    state.CurrentBookName = book;
    state.ListSortOrder = listOrder;
    state.EntrySortOrder = entryOrder;
    loadPreferences(book);
    return std::nullopt;
}

void BookService::loadPreferences(const QString& book)
{
    // Values are read by position in preferenceColumns() order. setPreferences runs only when
    // exactly one SMRX row exists, so with none or with duplicates the state keeps its current
    // values.
    QSqlQuery& q = db_.run(QStringLiteral("SELECT %1 FROM SMRX WHERE BName=?").arg(preferenceColumnList()), {book});
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (size_t i = 0; i < preferenceColumns().size(); ++i)
            row << q.value(int(i));
        rows << row;
    }
    q.finish();
    if (rows.size() == 1)
        setPreferences(dm_.state(), rows.first());
}

const QStringList& BookService::builtInIncomeCategories()
{
    // The list is split on single spaces and built once; its order is the order in which a new
    // book's list is filled.
    static const QStringList names = QStringLiteral(
        "工资 奖金 补助津贴 中奖奖金 稿费版税收入 赡养费 亲属赠予金 经营所得 分红 利息收入 出卖实物财产 租赁所得 其他收入 网银")
                                         .split(u' ');
    return names;
}

const QStringList& BookService::builtInExpenseCategories()
{
    static const QStringList names = QStringLiteral(
        "食品 水费 电费 煤气费 烟酒饮料 衣服 鞋帽 日常用品 房租 其他日常杂项 医疗药品费 保健费 电话费 手机费 上网费 邮寄费 "
        "学杂费 培训费 书籍及音像 订阅报章杂志 外出就餐 旅游度假 娱乐费 公共汽车费 汽油费 养路费 年检费 汽车维护费 停车过路费 "
        "房屋维修 电器维修 家具维修 赡养费 抚养费 慈善捐款 礼品礼金 福利彩票 购买家电 购买家具 购买数码产品 购买通讯产品 "
        "购买收藏品 赎回典当物品 利息支出 交纳保费 按揭还款 额外付款 银行手续费 其他支出 网银")
                                         .split(u' ');
    return names;
}

const QStringList& BookService::builtInInvestmentCategories()
{
    static const QStringList names = QStringLiteral("股票 基金 国债 保险 房产 外汇 期货 贵金属 其他投资").split(u' ');
    return names;
}

int BookService::bookCount() const
{
    return db_.scalar(QStringLiteral("SELECT count(*) FROM SBook")).toInt();
}

QString BookService::proposedName() const
{
    const int n = bookCount();
    // With 2 books the proposal is 我家账簿2, and with none it has no number. The proposal can still
    // clash with an existing name, and createBook refuses that.
    return n == 0 ? QStringLiteral("我家账簿") : QStringLiteral("我家账簿%1").arg(n);
}

std::optional<Refusal> BookService::createBook(const NewBookRequest& typed)
{
    // The checks work on a copy with the cleaned name and run in this order, so a password
    // mismatch is reported before any name problem.
    NewBookRequest req = typed;
    req.name = NameText::clean(typed.name);
    if (req.password != req.confirmation)
        return Refusal{passwordsDifferMessage(), InputField::Password};
    if (auto refusal = bookNameRefusal(req.name))
        return refusal;
    if (Gbk::byteLength(req.password) > kPasswordBytes)
        return Refusal{tooLongMessage(QStringLiteral("密码"), kPasswordBytes), InputField::Password};
    if (db_.exists(QStringLiteral("SELECT 1 FROM SBook WHERE BName=?"), {req.name}))
        return Refusal{QStringLiteral("账簿名称 重复，请重新录入！"), InputField::Name};
    for (int i = 0; i < kBookListCount; ++i) {
        const BookListChoice& c = req.lists[i];
        // A list copied from a book needs a source book, and the refusal carries that list's index
        // i.
        if (c.source == BookListChoice::CopyFromBook && c.fromBook.isEmpty())
            return Refusal{QStringLiteral("请选择 账簿名称！"), InputField::List, i};
    }
    writeBook(req, dm_.state().TodayText);
    return std::nullopt;
}

// This overload writes the given values without any of the checks the other one makes.
void BookService::createBook(const QString& name, const QString& password, const QString& remark, const QString& date)
{
    NewBookRequest req;
    req.name = name;
    req.password = req.confirmation = password;
    req.description = remark;
    writeBook(req, date);
}

void BookService::writeBook(const NewBookRequest& req, const QString& date)
{
    // An empty password stores an empty BPass instead of a hash of empty text.
    const QString stored = req.password.isEmpty() ? QString() : Password::hash(req.password);
    // The book row, each list and its SMRX row are written in one transaction and committed
    // together.
    Transaction tx(db_);
    db_.run(QStringLiteral("INSERT INTO SBook(BName,BPass,BDate,Remark,thePX,theJZPX) VALUES(?,?,?,?,5,3)"),
            {req.name, stored, date, req.description});
    for (int i = 0; i < kBookListCount; ++i)
        fillList(static_cast<BookList>(i), req.lists[i], req.name, date);
    db_.run(QStringLiteral("INSERT INTO SMRX(BName,BPassKG,BPass,FName,AName,IName,OName,TName,PName,D_I,D_O,D_C,D_B,D_D,D_T,TX_M,TX_T)"
                           " VALUES(?,0,'','','','','','','',0,0,0,0,0,0,-1,0)"),
            {req.name});
    tx.commit();
}

void BookService::fillList(BookList list, const BookListChoice& choice, const QString& book, const QString& date)
{
    // Table and the columns copied unchanged from a source book.
    struct ListTable { const char* table; const char* nameColumn; const char* copied; const QStringList* builtIn; };
    // The table is indexed by the BookList value, so its order must match that enum. Only the rows
    // with a builtIn list can be filled with built-in names.
    static const ListTable tables[kBookListCount] = {
        {"InD", "IName", "IName, thePY, Remark, theState, theCount", &builtInIncomeCategories()},
        {"OutD", "OName", "OName, thePY, Remark, theState, theCount, theMC", &builtInExpenseCategories()},
        {"TD", "TName", "TName, thePY, Remark, theState, theCount", &builtInInvestmentCategories()},
        {"SFamily", "FName", "FName, thePY, Remark, theGX, BirDate", nullptr},
        {"SAccount", "AName", "AName, thePY, Remark, theState, theCount, theType, FName", nullptr},
        {"PD", "PName", "PName, thePY, Remark, theState, theCount", nullptr},
    };
    const ListTable& t = tables[static_cast<int>(list)];
    switch (choice.source) {
    case BookListChoice::Empty:
        return;
    case BookListChoice::BuiltIn:
        if (!t.builtIn)
            return;
        for (const QString& name : *t.builtIn)
            db_.run(QStringLiteral("INSERT INTO %1(%2,thePY,BName,Remark,theState,theCount) VALUES(?,?,?,'',?,0)")
                        .arg(QLatin1String(t.table), QLatin1String(t.nameColumn)),
                    {name, PinyinInitials(name), book, kStateOn});
        return;
    case BookListChoice::CopyFromBook:
        // Copied rows keep their values; no bookings are copied.  Accounts
        // start at 0 and then take the source's balances.
        db_.run(QStringLiteral("INSERT INTO %1(BName, %2) SELECT ?, %2 FROM %1 WHERE BName=? ORDER BY ID")
                    .arg(QLatin1String(t.table), QLatin1String(t.copied)),
                {book, choice.fromBook});
        if (list == BookList::Account)
            openCopiedBalances(book, choice.fromBook, date);
        return;
    }
}

void BookService::openCopiedBalances(const QString& book, const QString& fromBook, const QString& date)
{
    struct Opening { qint64 id; QString account, remark, member; Money balance; };
    std::vector<Opening> openings;
    // Each new account is paired with the source book's account of the same name to read that
    // account's AMoney in cents. The new account's own ID, remark and member go into its opening
    // journal row.
    QSqlQuery& q = db_.run(QStringLiteral("SELECT n.ID, n.AName, n.Remark, n.FName, s.AMoney FROM SAccount n"
                                          " JOIN SAccount s ON s.BName=? AND s.AName=n.AName WHERE n.BName=? ORDER BY n.ID"),
                           {fromBook, book});
    while (q.next())
        openings.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            Money::fromCents(q.value(4).toLongLong())});
    // All rows are gathered and the query finished before moveBalanceIn runs, because that call
    // issues statements of its own.
    q.finish();
    // Each balance comes in as a newly opened account's does: the one balance
    // move, with its "开户" journal row.
    for (const Opening& o : openings)
        dm_.moveBalanceIn(book, o.account, o.balance, +1, accountOpening(date, o.remark, o.member, o.id));
}

std::optional<Refusal> BookService::rename(const QString& oldName, const QString& typedName)
{
    const QString newName = NameText::clean(typedName);
    // The name is cleaned first, and an empty result gets the empty-name refusal at once.
    if (newName.isEmpty())
        return bookNameRefusal(newName);
    // The comparison is exact, so a change in letter case alone counts as a new name. The
    // duplicate check leaves out the book's own row.
    if (newName == oldName)
        return Refusal{QStringLiteral("账簿名称 不能和以前一样！"), InputField::Name};
    if (auto refusal = bookNameRefusal(newName))
        return refusal;
    if (db_.exists(QStringLiteral("SELECT ID FROM SBook WHERE BName=? AND BName<>?"), {newName, oldName}))
        return Refusal{QStringLiteral("账簿名称 已经存在！"), InputField::Name};

    // The token is read under the old name before the tables change, then moved to the new name,
    // since the store keys tokens by file path and book name.
    const QString token = tokens_.token(db_.path(), oldName);
    Transaction tx(db_);
    // One transaction covers every table in bookTables(), so all of the book's rows get the new
    // name together.
    for (const char* table : bookTables())
        db_.run(QStringLiteral("UPDATE %1 SET BName=? WHERE BName=?").arg(QLatin1String(table)), {newName, oldName});
    tx.commit();
    if (!token.isEmpty()) {
        tokens_.removeToken(db_.path(), oldName);
        tokens_.setToken(db_.path(), newName, token);
    }
    // The remembered book and the open book follow the rename, compared without case, so neither
    // keeps pointing at the old name.
    if (remembersPerComputer() && tokens_.rememberedBook(db_.path()).compare(oldName, Qt::CaseInsensitive) == 0)
        tokens_.setRememberedBook(db_.path(), newName);
    if (dm_.state().CurrentBookName.compare(oldName, Qt::CaseInsensitive) == 0)
        dm_.state().CurrentBookName = newName;
    return std::nullopt;
}

std::optional<Refusal> BookService::remove(const QString& book)
{
    // The open book is never removed; the list window makes the same check before asking.
    if (book.compare(dm_.state().CurrentBookName, Qt::CaseInsensitive) == 0)
        return Refusal{openBookNotDeletedMessage(), InputField::Book};
    Transaction tx(db_);
    for (const char* table : bookTables())
        db_.run(QStringLiteral("DELETE FROM %1 WHERE BName=?").arg(QLatin1String(table)), {book});
    tx.commit();
    // The local token is dropped, and in per-computer mode a remembered book of this name is
    // cleared too.
    tokens_.removeToken(db_.path(), book);
    if (remembersPerComputer() && tokens_.rememberedBook(db_.path()).compare(book, Qt::CaseInsensitive) == 0)
        tokens_.setRememberedBook(db_.path(), QString());
    return std::nullopt;
}

std::optional<Refusal> BookService::changePassword(const QString& oldPassword, const QString& newPassword,
                                                       const QString& confirmation)
{
    // The change always acts on the open book. The old password is checked first, so a book
    // missing from SBook is reported as a wrong old password.
    const QString book = dm_.state().CurrentBookName;
    const QVariant stored = db_.scalar(QStringLiteral("SELECT BPass FROM SBook WHERE BName=?"), {book});
    if (!stored.isValid() || !Password::matches(stored.toString(), oldPassword))
        return Refusal{QStringLiteral("原密码错误！"), InputField::OldPassword};
    if (newPassword != confirmation)
        return Refusal{passwordsDifferMessage(), InputField::Confirm};
    if (Gbk::byteLength(newPassword) > kPasswordBytes)
        return Refusal{tooLongMessage(QStringLiteral("新密码"), kPasswordBytes), InputField::NewPassword};
    // An empty new password clears BPass.
    const QString hashed = newPassword.isEmpty() ? QString() : Password::hash(newPassword);
    Transaction tx(db_);
    db_.run(QStringLiteral("UPDATE SBook SET BPass=? WHERE BName=?"), {hashed, book});
    db_.run(QStringLiteral("UPDATE SMRX SET BPass='', BPassKG=0 WHERE BName=?"), {book});
    // Phones let in with the old password must ask for the new one.
    db_.run(QStringLiteral("DELETE FROM PhoneLogin WHERE BName=?"), {book});
    tx.commit();
    // With SMRX cleared and the local token dropped, the next log-in on this file must type the
    // new password.
    tokens_.removeToken(db_.path(), book);
    return std::nullopt;
}
