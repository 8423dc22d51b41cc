#include "books/book_service.h"

#include "app/program_state.h"
#include "books/password.h"
#include "data/gbk.h"

namespace {

constexpr int kMaxBytes = 20;

} // namespace

BookService::BookService(TfrmDM& dm, LoginTokenStore& tokens) : dm_(dm), db_(dm.db()), tokens_(tokens) {}

const QStringList& BookService::renameTables()
{
    // Notes follow their book too.
    static const QStringList tables = {
        QStringLiteral("BList"), QStringLiteral("Borrow"), QStringLiteral("BorrowR"), QStringLiteral("ChangeT"),
        QStringLiteral("Debt"), QStringLiteral("DebtR"), QStringLiteral("DList"), QStringLiteral("InD"),
        QStringLiteral("InTable"), QStringLiteral("OutD"), QStringLiteral("OutTable"), QStringLiteral("PD"),
        QStringLiteral("SAccount"), QStringLiteral("SBook"), QStringLiteral("SFamily"), QStringLiteral("SMRB"),
        QStringLiteral("SMRX"), QStringLiteral("TD"), QStringLiteral("TList"), QStringLiteral("TTable"),
        QStringLiteral("TTableR"), QStringLiteral("UList"), QStringLiteral("UPlan"), QStringLiteral("UWarn"),
        QStringLiteral("UThing")};
    return tables;
}

const QStringList& BookService::deleteTables()
{
    static const QStringList tables = {
        QStringLiteral("InD"), QStringLiteral("OutD"), QStringLiteral("SAccount"), QStringLiteral("InTable"),
        QStringLiteral("OutTable"), QStringLiteral("ChangeT"), QStringLiteral("Borrow"), QStringLiteral("TD"),
        QStringLiteral("TTable"), QStringLiteral("UPlan"), QStringLiteral("UList"), QStringLiteral("SFamily"),
        QStringLiteral("Debt"), QStringLiteral("BList"), QStringLiteral("BorrowR"), QStringLiteral("DebtR"),
        QStringLiteral("DList"), QStringLiteral("PD"), QStringLiteral("SMRB"), QStringLiteral("SMRX"),
        QStringLiteral("TList"), QStringLiteral("TTableR"), QStringLiteral("UWarn"), QStringLiteral("UThing"),
        QStringLiteral("SBook")};
    return tables;
}

QStringList BookService::bookNames() const
{
    return dm_.pickList(PickList::Books);
}

QList<BookService::BookRow> BookService::bookRows() const
{
    QList<BookRow> rows;
    QSqlQuery& q = db_.run(QStringLiteral("SELECT BName, BDate, Remark FROM SBook ORDER BY ID DESC"));
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    q.finish();
    return rows;
}

BookService::Remembered BookService::remembered() const
{
    Remembered r;
    QSqlQuery& q = db_.run(QStringLiteral("SELECT BName FROM SMRB"));
    QStringList books;
    while (q.next())
        books << q.value(0).toString();
    q.finish();
    if (books.size() != 1)
        return r;
    // The book's own spelling, as the list shows it.
    const QVariant name = db_.scalar(QStringLiteral("SELECT BName FROM SBook WHERE BName=?"), {books.first()});
    r.book = name.isValid() ? name.toString() : books.first();
    const QVariant stored = db_.scalar(QStringLiteral("SELECT BPass FROM SMRX WHERE BName=? AND BPassKG=1"), {r.book});
    r.password = stored.isValid() && Password::tokenMatches(stored.toString(), tokens_.token(db_.path(), r.book));
    return r;
}

std::optional<BookRefusal> BookService::open(const OpenRequest& req)
{
    if (req.book.isEmpty())
        return BookRefusal{QStringLiteral("请选择 账簿！如果没有账簿，请退出后新建账簿。"), BookRefusal::BookField};
    if (!req.useRememberedLogin && Gbk::byteLength(req.password) > kMaxBytes)
        return BookRefusal{QStringLiteral("密码 长度不能大于20！"), BookRefusal::PasswordField};

    const BookRefusal wrong{QStringLiteral("密码错误，请重新录入！"), BookRefusal::PasswordField};
    QSqlQuery& q = db_.run(QStringLiteral("SELECT BName, BPass, thePX, theJZPX FROM SBook WHERE BName=?"), {req.book});
    if (!q.next()) {
        q.finish();
        return wrong;
    }
    const QString book = q.value(0).toString();
    const QString storedPassword = q.value(1).toString();
    const QString listOrder = q.value(2).toString(), entryOrder = q.value(3).toString();
    q.finish();

    const QString token = tokens_.token(db_.path(), book);
    if (req.useRememberedLogin) {
        const QVariant stored = db_.scalar(QStringLiteral("SELECT BPass FROM SMRX WHERE BName=? AND BPassKG=1"), {book});
        if (!stored.isValid() || !Password::tokenMatches(stored.toString(), token))
            return wrong;
    } else if (!Password::matches(storedPassword, req.password)) {
        return wrong;
    }

    QString newToken;
    {
        Transaction tx(db_);
        if (req.rememberBook) {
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
            if (!newToken.isEmpty())
                db_.run(QStringLiteral("UPDATE SMRX SET BPass=?, BPassKG=1 WHERE BName=?"), {Password::tokenHash(newToken), book});
        } else {
            db_.run(QStringLiteral("UPDATE SMRX SET BPass='', BPassKG=0 WHERE BName=?"), {book});
        }
        tx.commit();
    }
    if (!newToken.isEmpty())
        tokens_.setToken(db_.path(), book, newToken);
    else if (!req.rememberPassword)
        tokens_.removeToken(db_.path(), book);

    ProgramState& state = dm_.state();
    state.CurrentBookName = book;
    state.ListSortOrder = listOrder;
    state.EntrySortOrder = entryOrder;
    loadPreferences(book);
    return std::nullopt;
}

void BookService::loadPreferences(const QString& book)
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT FName, AName, IName, OName, TName, PName, D_I, D_O, D_C, D_B, D_D, D_T, TX_M, TX_T"
                                          " FROM SMRX WHERE BName=?"),
                           {book});
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < 14; ++i)
            row << q.value(i);
        rows << row;
    }
    q.finish();
    if (rows.size() != 1)
        return;
    const QVariantList& r = rows.first();
    ProgramState& s = dm_.state();
    s.DefaultFamilyMember = r[0].toString();
    s.DefaultAccount = r[1].toString();
    s.DefaultIncomeCategory = r[2].toString();
    s.DefaultExpenseCategory = r[3].toString();
    s.DefaultInvestmentCategory = r[4].toString();
    s.DefaultContact = r[5].toString();
    bool* flags[] = {&s.OnlyThisMonthIncome, &s.OnlyThisMonthExpense, &s.OnlyThisMonthTransfers, &s.OnlyOpenDebts,
                     &s.OnlyOpenClaims, &s.OnlyOpenInvestments, &s.PlayPlanSound, &s.ShowDuePlans};
    for (int i = 0; i < 8; ++i)
        *flags[i] = r[6 + i].toInt() != 0;
}

void BookService::createBook(const QString& name, const QString& password, const QString& remark, const QString& date)
{
    const QString stored = password.isEmpty() ? QString() : Password::hash(password);
    Transaction tx(db_);
    db_.run(QStringLiteral("INSERT INTO SBook(BName,BPass,BDate,Remark,thePX,theJZPX) VALUES(?,?,?,?,5,3)"),
            {name, stored, date, remark});
    db_.run(QStringLiteral("INSERT INTO SMRX(BName,BPassKG,BPass,FName,AName,IName,OName,TName,PName,D_I,D_O,D_C,D_B,D_D,D_T,TX_M,TX_T)"
                           " VALUES(?,0,'','','','','','','',0,0,0,0,0,0,-1,0)"),
            {name});
    tx.commit();
}

std::optional<BookRefusal> BookService::rename(const QString& oldName, const QString& newName)
{
    if (newName.isEmpty())
        return BookRefusal{QStringLiteral("账簿名称 不能为空！"), BookRefusal::NameField};
    if (newName == oldName)
        return BookRefusal{QStringLiteral("账簿名称 不能和以前一样！"), BookRefusal::NameField};
    if (Gbk::byteLength(newName) > kMaxBytes)
        return BookRefusal{QStringLiteral("账簿名称 长度不能大于20！"), BookRefusal::NameField};
    if (db_.exists(QStringLiteral("SELECT ID FROM SBook WHERE BName=? AND BName<>?"), {newName, oldName}))
        return BookRefusal{QStringLiteral("账簿名称 已经存在！"), BookRefusal::NameField};

    const QString token = tokens_.token(db_.path(), oldName);
    Transaction tx(db_);
    for (const QString& table : renameTables())
        db_.run(QStringLiteral("UPDATE %1 SET BName=? WHERE BName=?").arg(table), {newName, oldName});
    tx.commit();
    if (!token.isEmpty()) {
        tokens_.removeToken(db_.path(), oldName);
        tokens_.setToken(db_.path(), newName, token);
    }
    if (dm_.state().CurrentBookName.compare(oldName, Qt::CaseInsensitive) == 0)
        dm_.state().CurrentBookName = newName;
    return std::nullopt;
}

std::optional<BookRefusal> BookService::remove(const QString& book)
{
    if (book.compare(dm_.state().CurrentBookName, Qt::CaseInsensitive) == 0)
        return BookRefusal{QStringLiteral("不能删除当前打开账簿！"), BookRefusal::BookField};
    Transaction tx(db_);
    for (const QString& table : deleteTables())
        db_.run(QStringLiteral("DELETE FROM %1 WHERE BName=?").arg(table), {book});
    tx.commit();
    tokens_.removeToken(db_.path(), book);
    return std::nullopt;
}

std::optional<BookRefusal> BookService::changePassword(const QString& oldPassword, const QString& newPassword,
                                                       const QString& confirmation)
{
    const QString book = dm_.state().CurrentBookName;
    const QVariant stored = db_.scalar(QStringLiteral("SELECT BPass FROM SBook WHERE BName=?"), {book});
    if (!stored.isValid() || !Password::matches(stored.toString(), oldPassword))
        return BookRefusal{QStringLiteral("原密码错误！"), BookRefusal::OldPasswordField};
    if (newPassword != confirmation)
        return BookRefusal{QStringLiteral("新密码与确认密码不一致！"), BookRefusal::ConfirmField};
    if (Gbk::byteLength(newPassword) > kMaxBytes)
        return BookRefusal{QStringLiteral("新密码 长度不能大于20！"), BookRefusal::NewPasswordField};
    const QString hashed = newPassword.isEmpty() ? QString() : Password::hash(newPassword);
    Transaction tx(db_);
    db_.run(QStringLiteral("UPDATE SBook SET BPass=? WHERE BName=?"), {hashed, book});
    db_.run(QStringLiteral("UPDATE SMRX SET BPass='', BPassKG=0 WHERE BName=?"), {book});
    tx.commit();
    tokens_.removeToken(db_.path(), book);
    return std::nullopt;
}
