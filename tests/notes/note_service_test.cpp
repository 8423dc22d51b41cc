// Notes on a real data file: the summary, texts of any length kept whole,
// quotes as typed, the search in the summary and the orders.

#include "notes/note_service.h"
#include "support/qstring_print.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

TEST(NoteSummary, DropsBreaksAndBlanksAndKeeps240Characters)
{
    const QString cjk150 = QString(150, QChar(0x8BB0));
    const QString ascii300 = QString(300, u'x');
    // Summaries drop spaces, tabs, ideographic spaces and line breaks, then keep at most 240
    // characters. So 300 x's become 240, and 150 CJK characters stay whole. In the last case the
    // four-byte character counts as the 240th character, so the trailing z is dropped.
    const struct { QString text, summary; } cases[] = {
        {QStringLiteral("买 菜\r\n付款"), QStringLiteral("买菜付款")},
        {QStringLiteral("买 菜\n付款"), QStringLiteral("买菜付款")},
        {ascii300, QString(240, u'x')},
        {cjk150, cjk150},
        {QStringLiteral(" a\tb\u3000c "), QStringLiteral("abc")},
        // A character outside the basic plane counts one and is never split.
        {QString(239, u'y') + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("z"), QString(239, u'y') + QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(noteSummary(c.text), c.summary) << c.text.left(20).toStdString();
}

struct Notes : ::testing::Test {
    TestDatabase t;
    NoteService notes{t.dm()};

    // Saves a new note with id 0 and returns the id written back. save returns a refusal, so none
    // is expected.
    qint64 add(const QString& date, const QString& member, const QString& title, const QString& text)
    {
        qint64 id = 0;
        EXPECT_FALSE(notes.save({0, date, member, title, text}, &id));
        return id;
    }

    // Builds the list query from the filter and collects column 3, the titles, in the given order.
    // finish releases the query before the next run.
    QStringList titles(const NoteFilter& f, NoteOrder order = NoteOrder::Date, bool descending = false)
    {
        const ListCondition c = notes.condition(f);
        const ListQuery list = notes.listQuery(c, order, descending);
        QSqlQuery& q = t.db().run(list.statement(), list.params);
        QStringList out;
        while (q.next())
            out << q.value(3).toString();
        q.finish();
        return out;
    }
};

TEST_F(Notes, LongTextsAndQuotesAreStoredWhole)
{
    QString text;
    // Repeated lines holding both quote kinds and line breaks, cut to exactly 100000 characters.
    for (int i = 0; text.size() < 100000; ++i)
        text += QStringLiteral("第%1行 记事'内容\"\n").arg(i);
    text.truncate(100000);
    const qint64 id = add(QStringLiteral("2024-03-05"), QStringLiteral("妈妈"), QStringLiteral("O'Neil 的\"账\""), text);
    const auto back = notes.note(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text.size(), 100000);
    EXPECT_EQ(back->text, text);
    EXPECT_EQ(back->title, QStringLiteral("O'Neil 的\"账\""));
    // The stored summary is derived from the whole text through noteSummary.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT Summary FROM UThing WHERE ID=?"), {id}).toString(), noteSummary(text));

    // Saving with an existing id replaces that note instead of adding one, so the table still
    // holds a single row.
    ASSERT_FALSE(notes.save({id, QStringLiteral("2024-03-06"), QStringLiteral("爸爸"), QStringLiteral("改过"), QStringLiteral("短")}));
    EXPECT_EQ(notes.note(id)->text, QStringLiteral("短"));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT count(*) FROM UThing")).toInt(), 1);

    // Each case blanks one required field; a title made only of spaces counts as blank.
    const struct { Note n; const char* message; } refused[] = {
        {{0, QStringLiteral("2024-03-05"), QString(), QStringLiteral("t"), QStringLiteral("x")}, "家庭成员 不能为空！请重新选择！"},
        {{0, QStringLiteral("2024-03-05"), QStringLiteral("爸爸"), QStringLiteral("  "), QStringLiteral("x")}, "标题 不能为空！请重新录入！"},
        {{0, QStringLiteral("2024-03-05"), QStringLiteral("爸爸"), QStringLiteral("t"), QString()}, "内容 不能为空！请重新录入！"},
    };
    for (const auto& r : refused) {
        const auto refusal = notes.save(r.n);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, QString::fromUtf8(r.message));
    }
}

TEST_F(Notes, FindAndOrder)
{
    add(QStringLiteral("2024-03-01"), QStringLiteral("爸爸"), QStringLiteral("早"), QStringLiteral("买 菜\n付款"));
    add(QStringLiteral("2024-03-03"), QStringLiteral("妈妈"), QStringLiteral("中"), QStringLiteral("交电费 100%"));
    // Its last four characters lie past the first 240, so they fall outside the summary.
    add(QStringLiteral("2024-04-01"), QStringLiteral("爸爸"), QStringLiteral("晚"), QString(250, u'a') + QStringLiteral("藏在后面"));

    NoteFilter f;
    // The content filter searches the summary, where blanks and breaks are gone. So "买菜" matches,
    // while the typed "买 菜" does not.
    f.content = QStringLiteral("买菜");
    EXPECT_EQ(titles(f), QStringList{QStringLiteral("早")});
    f.content = QStringLiteral("买 菜");
    EXPECT_TRUE(titles(f).isEmpty());
    f.content = QStringLiteral("藏在后面");   // beyond the summary
    EXPECT_TRUE(titles(f).isEmpty());
    f.content = QStringLiteral("0%");          // a wild card is a plain character
    EXPECT_EQ(titles(f), QStringList{QStringLiteral("中")});

    NoteFilter march;
    // The March range keeps the two March notes; adding the member keeps only that member's note.
    march.dates = std::pair{QDate(2024, 3, 1), QDate(2024, 3, 31)};
    EXPECT_EQ(titles(march), QStringList({QStringLiteral("早"), QStringLiteral("中")}));
    march.member = QStringLiteral("爸爸");
    EXPECT_EQ(titles(march), QStringList{QStringLiteral("早")});
    // count uses the same condition as the list, so it gives 1 here.
    EXPECT_EQ(notes.count(notes.condition(march)), 1);

    // GBK order: 买 (C2F2) after 交 (BDBB) after ASCII.
    EXPECT_EQ(titles({}, NoteOrder::Content, true), QStringList({QStringLiteral("早"), QStringLiteral("中"), QStringLiteral("晚")}));
    // Date descending gives 04-01, then 03-03, then 03-01.
    EXPECT_EQ(titles({}, NoteOrder::Date, true), QStringList({QStringLiteral("晚"), QStringLiteral("中"), QStringLiteral("早")}));
}

} // namespace
