#include "data/lunar_date.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace {

struct Case {
    const char* date;
    const char* text;
};

TEST(LunarDateText, KnownDates)
{
    const Case cases[] = {
        // ends of the range
        {"1990-01-26", "输入越界"},
        {"1990-01-27", "农历一九九零年一月初一"},
        {"2051-02-10", "农历二零五零年十二月二十九"},
        {"2051-02-11", "输入越界"},
        {"1900-01-31", "输入越界"},
        {"2100-06-01", "输入越界"},
        // new year's eve and new year
        {"2024-02-09", "农历二零二三年十二月三十"},
        {"2024-02-10", "农历二零二四年一月初一"},
        {"2050-01-23", "农历二零五零年一月初一"},
        // leap months, 29 and 30 days long
        {"2017-06-24", "农历二零一七年六月初一"},
        {"2017-07-23", "农历二零一七年六月(闰)初一"},
        {"2017-08-21", "农历二零一七年六月(闰)三十"},
        {"2017-08-22", "农历二零一七年七月初一"},
        {"2020-05-23", "农历二零二零年四月(闰)初一"},
        {"2020-06-20", "农历二零二零年四月(闰)二十九"},
        {"2020-06-21", "农历二零二零年五月初一"},
        // 2033: no leap month after month 7, a leap month 11 instead
        {"2033-08-25", "农历二零三三年八月初一"},
        {"2033-12-21", "农历二零三三年十一月三十"},
        {"2033-12-22", "农历二零三三年十一月(闰)初一"},
        // days where a plain year-word table goes wrong
        {"2022-07-28", "农历二零二二年六月三十"},
        {"2022-07-29", "农历二零二二年七月初一"},
        // wording of months and days
        {"2023-12-13", "农历二零二三年十一月初一"},
        {"2024-01-11", "农历二零二三年十二月初一"},
        {"2024-02-19", "农历二零二四年一月初十"},
        {"2024-02-20", "农历二零二四年一月十一"},
        {"2024-02-28", "农历二零二四年一月十九"},
        {"2024-02-29", "农历二零二四年一月二十"},
        {"2024-03-01", "农历二零二四年一月二十一"},
    };
    for (const Case& c : cases) {
        const QDate date = QDate::fromString(QLatin1String(c.date), Qt::ISODate);
        ASSERT_TRUE(date.isValid()) << c.date;
        EXPECT_EQ(LunarDateText(date).toStdString(), c.text) << c.date;
    }
    EXPECT_EQ(LunarDateText(QDate()).toStdString(), "输入越界");
}

// The written form of a lunar date, spelled out in full lists rather than
// composed, so that it checks the composition in the code.
QString expectedText(int year, int month, bool leap, int day)
{
    static const char* const digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    static const char* const months[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
    static const char* const days[] = {
        "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
        "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
        "二十一", "二十二", "二十三", "二十四", "二十五", "二十六", "二十七", "二十八", "二十九", "三十"};
    QString y;
    for (QChar c : QString::number(year))
        y += QString::fromUtf8(digits[c.digitValue()]);
    return QStringLiteral("农历") + y + u'年' + QString::fromUtf8(months[month - 1]) + u'月'
        + (leap ? QStringLiteral("(闰)") : QString()) + QString::fromUtf8(days[day - 1]);
}

struct MonthStart {
    QDate start;
    int year;
    int month;
    bool leap;
};

// tests/data/lunar_months.txt: the start of every lunar month of the range from
// an astronomical computation that shares nothing with the built-in table; its
// last line is the month just after the range.
std::vector<MonthStart> readMonthStarts()
{
    std::vector<MonthStart> months;
    QFile file(QStringLiteral(ACCOUNT_SOURCE_DIR "/tests/data/lunar_months.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return months;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f.size() != 4)
            return {};
        months.push_back({QDate::fromString(f[0], Qt::ISODate), f[1].toInt(), f[2].toInt(), f[3] == u'1'});
    }
    return months;
}

TEST(LunarDateText, EveryDayMatchesAnIndependentCalendar)
{
    const std::vector<MonthStart> months = readMonthStarts();
    ASSERT_GE(months.size(), 2u) << "lunar_months.txt missing or malformed";
    ASSERT_EQ(months.front().start, QDate(1990, 1, 27));
    ASSERT_EQ(months.back().start, QDate(2051, 2, 11));

    int wrong = 0;
    for (size_t i = 0; i + 1 < months.size(); ++i) {
        const MonthStart& m = months[i];
        const qint64 length = m.start.daysTo(months[i + 1].start);
        ASSERT_TRUE(length == 29 || length == 30) << m.start.toString(Qt::ISODate).toStdString();
        for (int day = 1; day <= length; ++day) {
            const QDate date = m.start.addDays(day - 1);
            const QString want = expectedText(m.year, m.month, m.leap, day);
            const QString got = LunarDateText(date);
            if (got != want && ++wrong <= 10)
                ADD_FAILURE() << date.toString(Qt::ISODate).toStdString() << ": " << got.toStdString()
                              << ", expected " << want.toStdString();
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(months.front().start.daysTo(months.back().start), 22295);
    EXPECT_EQ(LunarDateText(months.front().start.addDays(-1)).toStdString(), "输入越界");
    EXPECT_EQ(LunarDateText(months.back().start).toStdString(), "输入越界");
}

// account-tool lunar: one line per good date; bad ones go to stderr and make
// the exit code 1 without stopping the others; no date at all is a usage error.
TEST(LunarCommand, PrintsOneLinePerDate)
{
    const QString tool = QStringLiteral(ACCOUNT_PROGRAM_DIR "/account-tool");
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build account-tool first";
    struct Run {
        QStringList args;
        const char* out;
        int errLines;
        int exitCode;
    };
    const Run runs[] = {
        {{"2024-02-10", "2022-07-28", "1990-01-26"}, "农历二零二四年一月初一\n农历二零二二年六月三十\n输入越界\n", 0, 0},
        {{"2024-2-10", "2033-12-22", "2024-02-30", "tomorrow"}, "农历二零三三年十一月(闰)初一\n", 3, 1},
        {{}, "", 1, 2},
    };
    for (const Run& r : runs) {
        QProcess p;
        p.start(tool, QStringList{QStringLiteral("lunar")} + r.args);
        ASSERT_TRUE(p.waitForFinished(30000)) << r.args.join(u' ').toStdString();
        const QString args = r.args.join(u' ');
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << args.toStdString();
        EXPECT_EQ(p.exitCode(), r.exitCode) << args.toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).toStdString(), r.out) << args.toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).count(u'\n'), r.errLines) << args.toStdString();
    }
}

} // namespace
