/*
 * Stores, loads and removes notes in the UThing table, and builds the SQL that the query window
 * uses to list, count, print and export them. Each statement is limited to the current book
 * through BName. save checks the member, title and text, then writes the full text and a derived
 * summary in one transaction. The list shows the summary and the content search matches it, not
 * the full Detail. Queries built from a condition put the book first, so params() must go with any
 * SQL made from a condition's sql.
 */
#include "notes/note_service.h"

#include <array>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
constexpr int kSummaryChars = 240;

// Sorts by the chosen column, then by ID in the same direction so equal keys keep a fixed order.
// Text columns use the GBK collation; the date uses none. The array index follows NoteOrder's
// declared order.
QList<ListOrderTerm> orderOf(NoteOrder order, bool descending)
{
    static const std::array<const char*, 4> columns{"TDate", "FName", "Title", "Summary"};
    return {{QLatin1String(columns[static_cast<size_t>(order)]),
             order == NoteOrder::Date ? QString() : QStringLiteral("GBK"), descending},
            {QStringLiteral("ID"), QString(), descending}};
}

} // namespace

QString noteSummary(const QString& text)
{
    QString packed;
    packed.reserve(text.size());
    for (QChar c : text)
        if (c != u'\r' && c != u'\n' && c != u' ' && c != u'\t' && c != QChar(0x3000))
            packed += c;
    // Characters, not UTF-16 units: a character outside the basic plane is never split.
    int chars = 0;
    qsizetype i = 0;
    // Example: a character outside the basic plane followed by 300 ordinary ones. i reaches 2
    // after the first character and 241 after 240 characters, so 241 UTF-16 units are kept.
    while (i < packed.size() && chars < kSummaryChars) {
        i += packed[i].isHighSurrogate() && i + 1 < packed.size() ? 2 : 1;
        ++chars;
    }
    return packed.left(i);
}

NoteService::NoteService(TfrmDM& dm) : dm_(dm), db_(dm.db()) {}

std::optional<Note> NoteService::note(qint64 id) const
{
    QSqlQuery& q = db_.run(QStringLiteral("SELECT TDate, FName, Title, Detail FROM UThing WHERE ID=? AND BName=?"), {id, dm_.book()});
    std::optional<Note> n;
    if (q.next())
        n = Note{id, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    q.finish();
    return n;
}

std::optional<Refusal> NoteService::save(const Note& n, qint64* newId)
{
    // Member and title must be non-blank after trimming, but the text only has to be non-empty, so
    // a text of blanks passes and gets an empty summary. The checks run in field order, so the
    // first failing field gets the focus.
    if (n.member.trimmed().isEmpty())
        return Refusal{QStringLiteral("家庭成员 不能为空！请重新选择！"), InputField::Member};
    if (n.title.trimmed().isEmpty())
        return Refusal{QStringLiteral("标题 不能为空！请重新录入！"), InputField::Title};
    if (n.text.isEmpty())
        return Refusal{QStringLiteral("内容 不能为空！请重新录入！"), InputField::Text};
    const QString summary = noteSummary(n.text);
    // The write and, for a new note, the reading of its key happen inside one transaction that is
    // committed only after both.
    Transaction tx(db_);
    qint64 id = n.id;
    if (id == 0) {
        db_.run(QStringLiteral("INSERT INTO UThing(BName, TDate, FName, Title, Detail, Summary) VALUES(?,?,?,?,?,?)"),
                {dm_.book(), n.date, n.member.trimmed(), n.title.trimmed(), n.text, summary});
        // myRetID is read right after the INSERT and before the commit.
        id = dm_.myRetID();
    } else {
        // Matching on BName as well keeps an update from reaching a note with the same ID in
        // another book.
        db_.run(QStringLiteral("UPDATE UThing SET TDate=?, FName=?, Title=?, Detail=?, Summary=? WHERE ID=? AND BName=?"),
                {n.date, n.member.trimmed(), n.title.trimmed(), n.text, summary, id, dm_.book()});
    }
    tx.commit();
    if (newId)
        *newId = id;
    return std::nullopt;
}

void NoteService::remove(qint64 id)
{
    Transaction tx(db_);
    db_.run(QStringLiteral("DELETE FROM UThing WHERE ID=? AND BName=?"), {id, dm_.book()});
    tx.commit();
}

ListCondition NoteService::condition(const NoteFilter& f) const
{
    // Each criterion adds an " AND ..." fragment and its values in the same order, so everything
    // follows the leading BName=? of each query. Content searches Summary, so words beyond its
    // first 240 characters are not found.
    ListCondition c;
    if (f.dates)
        c.add(QStringLiteral(" AND TDate BETWEEN ? AND ?"),
              {f.dates->first.toString(kDateFormat), f.dates->second.toString(kDateFormat)});
    if (f.member)
        c.add(QStringLiteral(" AND FName=?"), {*f.member});
    if (f.title)
        c.add(QStringLiteral(" AND Title LIKE ? ESCAPE '\\'"), {likeContainsPattern(*f.title)});
    if (f.content)
        c.add(QStringLiteral(" AND Summary LIKE ? ESCAPE '\\'"), {likeContainsPattern(*f.content)});
    return c;
}

ListQuery NoteService::listQuery(const ListCondition& c, NoteOrder order, bool descending) const
{
    return {{QStringLiteral("BName AS 账薄名称"), QStringLiteral("TDate AS 日期"), QStringLiteral("FName AS 家庭成员"),
             QStringLiteral("Title AS 标题"), QStringLiteral("Summary AS 内容"), QStringLiteral("Detail"), QStringLiteral("ID")},
            QStringLiteral("UThing"),
            QStringLiteral("BName=?") + c.sql,
            params(c),
            orderOf(order, descending)};
}

QString NoteService::printSql(const ListCondition& c, NoteOrder order, bool descending) const
{
    // Unlike listQuery, this selects raw column names with the full Detail, ordered by the same
    // terms.
    return QStringLiteral("SELECT ID, BName, TDate, FName, Title, Detail FROM UThing WHERE BName=?") + c.sql
           + QStringLiteral(" ORDER BY ") + orderSql(orderOf(order, descending));
}

QVariantList NoteService::params(const ListCondition& c) const
{
    // The book comes first, matching the BName=? that stands ahead of the condition's fragments.
    return QVariantList{dm_.book()} + c.params;
}

qint64 NoteService::count(const ListCondition& c) const
{
    return db_.scalar(QStringLiteral("SELECT count(*) FROM UThing WHERE BName=?") + c.sql, params(c)).toLongLong();
}
