/*
 * Reads a bill's text lines into rows. `presetMapping` guesses each role's column from the title
 * line, and `creditCardLayout` decides whether the amount signs are turned round. `billSource` and
 * `billSourceName` tell where the bill comes from: the first to match earlier imports, the second
 * to show people. `readBill` first cuts the trailing summary lines off the table, then makes one
 * `BillRow` for every line under the titles. Each row gets its date, time of day, direction,
 * amount and refund, or is marked as no record, a footer, a neutral row or a problem. The book is
 * never touched here.
 */
#include "import/bill_parser.h"

#include "data/common_messages.h"
#include "import/bill_file.h"
#include "import/cell_text.h"
#include "import/import_service.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

using BillFile::squeezed;

// A cell that says "nothing" in the exports ("/", "-", "--").
QString meaningful(const QString& cell)
{
    const QString t = cell.trimmed();
    // The match is exact after trimming, so a cell such as "NULL" or "- -" is kept as text.
    if (t == QLatin1String("/") || t == QLatin1String("-") || t == QLatin1String("--") || t == QLatin1String("null"))
        return {};
    return t;
}

// "¥1,234.50", "-12.00", "+3", "1 234,00元"... as Money; nothing when it is no
// amount a user could type once the currency marks and separators are gone.
std::optional<Money> billAmount(const QString& text)
{
    // The marks are removed anywhere in the text, not only at its ends, so "¥1,234.50" reaches
    // Money::parse as "1234.50" and "-12.00元" as "-12.00".
    QString t = text;
    for (const QString& mark : {QStringLiteral("¥"), QStringLiteral("￥"), QStringLiteral("元"), QStringLiteral("RMB"),
                                QStringLiteral("CNY"), QStringLiteral(","), QStringLiteral("，"), QStringLiteral(" "),
                                QStringLiteral("\u00A0")})
        t.remove(mark, Qt::CaseInsensitive);
    // Only one leading plus goes; a minus stays in the text.
    if (t.startsWith(u'+'))
        t.remove(0, 1);
    return Money::parse(t, true);
}

// readBill compares the whole squeezed direction cell with these entries, not a part of it, so "收"
// matches a cell of exactly "收" and not "收款".
const QStringList& incomeWords()
{
    static const QStringList w{QStringLiteral("收入"), QStringLiteral("收"), QStringLiteral("贷"), QStringLiteral("存入"),
                               QStringLiteral("转入"), QStringLiteral("入账")};
    return w;
}
const QStringList& expenseWords()
{
    static const QStringList w{QStringLiteral("支出"), QStringLiteral("支"), QStringLiteral("借"), QStringLiteral("支取"),
                               QStringLiteral("转出"), QStringLiteral("出账")};
    return w;
}

// A substring test, so "已退款" finds "退款", and a status such as "交易关闭" finds "关闭".
bool containsAny(const QString& text, const QStringList& words)
{
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); });
}

// The amount a status such as "已退款(￥10.00)" or "部分退款 10.00元" names.
std::optional<Money> refundInStatus(const QString& status)
{
    // The first number after 退, 退款 or 退还 is captured, past an optional parenthesis and yuan mark:
    // "已退款(￥10.00)" gives "10.00" and "部分退款 10.00元" gives "10.00"; commas inside it are dropped by
    // billAmount.
    static const QRegularExpression re(QStringLiteral(R"(退[款还]?\s*[（(]?\s*[¥￥]?\s*([0-9][0-9,]*(?:\.[0-9]+)?))"));
    const QRegularExpressionMatch m = re.match(status);
    if (!m.hasMatch())
        return std::nullopt;
    return billAmount(m.captured(1));
}

// A summary line under the rows: "# 收入合计: 3笔, 15,088.35元", "共6笔记录",
// "合计", a line of dashes, or one without a date and an amount.  A line
// with a date and an amount reads as a bill row, whatever its text says.
bool summaryLine(const QStringList& cells, const QString& date, const QString& amount)
{
    QString text;
    for (const QString& c : cells)
        text += c.trimmed();
    // An empty line is no summary here, because the caller drops blank lines itself; a line with
    // both a date and an amount is always a record.
    if (text.isEmpty() || (!date.isEmpty() && !amount.isEmpty()))
        return false;
    // With exactly one of the two present, only the words or a line of dashes make it a summary:
    // "合计,,15088.35" with no date counts as a summary line.
    if (text.startsWith(u'#') || (date.isEmpty() && amount.isEmpty()))
        return true;
    static const QRegularExpression words(QStringLiteral(R"(合计|总计|笔数|共\s*\d+\s*笔)"));
    static const QRegularExpression dashes(QStringLiteral(R"(^[-=_*—－ ]+$)"));
    return words.match(text).hasMatch() || dashes.match(text).hasMatch();
}

QString timeOfDay(const QString& text)
{
    // The first pattern is searched anywhere in the text; the compact one must be the whole
    // trimmed text.
    static const QRegularExpression re(QStringLiteral(R"((\d{1,2}):(\d{2})(?::(\d{2}))?)"));
    // A bank's own time column may write it without colons: "080110".
    static const QRegularExpression compact(QStringLiteral(R"(^(\d{2})(\d{2})(\d{2})$)"));
    QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        m = compact.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // The hour is padded and missing seconds become "00": "8:05" gives "08:05:00" and "080110"
    // gives "08:01:10".
    return QStringLiteral("%1:%2:%3")
        .arg(m.captured(1).toInt(), 2, 10, QLatin1Char('0'))
        .arg(m.captured(2))
        .arg(m.captured(3).isEmpty() ? QStringLiteral("00") : m.captured(3));
}

// "2024-01-05 10:22", "2024/1/5", "2024年1月5日", "20240105" as yyyy-mm-dd;
// empty when it is no date.
QString billDate(const QString& text)
{
    QString t = text.trimmed();
    // Eight leading digits are split into a dashed date and any rest is kept: "20240105 10:22"
    // becomes "2024-01-05 10:22" before normalizing.
    static const QRegularExpression compact(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})(\D.*)?$)"));
    if (const QRegularExpressionMatch m = compact.match(t); m.hasMatch())
        t = m.captured(1) + u'-' + m.captured(2) + u'-' + m.captured(3) + m.captured(4);
    const QString date = CellText::normalizeDate(t);
    const QDate d = QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd"));
    // The result counts only when it is exactly a valid ten-character yyyy-MM-dd.
    if (!d.isValid() || date.size() != 10)
        return {};
    return date;
}

} // namespace

// Statuses of trades that moved no money.
bool billFailedStatus(const QString& status)
{
    static const QStringList words{QStringLiteral("失败"), QStringLiteral("关闭"), QStringLiteral("撤销"), QStringLiteral("冲正"),
                                   QStringLiteral("未付款"), QStringLiteral("待付款")};
    return containsAny(status, words);
}

// Statuses of trades whose money went back (in full unless the row says how much).
bool billRefundStatus(const QString& status)
{
    static const QStringList words{QStringLiteral("退款"), QStringLiteral("已退"), QStringLiteral("退还")};
    return containsAny(status, words);
}

const std::vector<BillRoleInfo>& billRoles()
{
    // Each role's titles are written as one '|'-separated string and split here.
    auto list = [](const char* words) { return QString::fromUtf8(words).split(u'|'); };
    // The roles are listed in the enum's order (Date through Refund), which billRoleInfo relies on
    // when it indexes by position.
    static const std::vector<BillRoleInfo> roles = {
        {BillRole::Date, QStringLiteral("交易时间"),
         // A bank that gives the day and the time of day in two columns: the day.
         list("交易日期|记账日期|入账日期|交易时间|交易创建时间|付款时间|记账时间|交易日|记账日|日期|时间")},
        // A card bill in a foreign currency gives both; the yuan are booked.
        {BillRole::Amount, QStringLiteral("金额"),
         list("人民币金额|人民币金额(元)|记账金额(人民币)|金额(元)|金额|交易金额|交易金额(元)|发生额|交易额")},
        {BillRole::Direction, QStringLiteral("收/支"), list("收/支|收支|收支类型|资金方向|借贷标志|借贷|收/付")},
        {BillRole::Income, QStringLiteral("收入金额"), list("收入金额|收入|收入(元)|存入金额|存入|贷方金额|贷方发生额")},
        {BillRole::Expense, QStringLiteral("支出金额"), list("支出金额|支出|支出(元)|支取金额|支取|借方金额|借方发生额")},
        {BillRole::Counterpart, QStringLiteral("交易对方"), list("交易对方|对方户名|对方名称|对方账户名称|对方账户名|收/付款方|对方")},
        {BillRole::Description, QStringLiteral("商品说明"), list("商品说明|商品|商品名称|交易摘要|摘要|用途|附言|交易说明|交易描述")},
        {BillRole::Category, QStringLiteral("交易分类"), list("交易分类|分类|类别")},
        {BillRole::Status, QStringLiteral("交易状态"), list("交易状态|当前状态|状态")},
        {BillRole::TradeNo, QStringLiteral("交易单号"), list("交易订单号|交易单号|交易号|交易流水号|流水号|订单号")},
        {BillRole::Method, QStringLiteral("支付方式"), list("收/付款方式|支付方式|付款方式|收款方式")},
        {BillRole::Time, QStringLiteral("时间"), list("交易时间|时间|记账时间|入账时间|交易时刻")},
        {BillRole::Remark, QStringLiteral("备注"), list("备注|交易备注|用户备注")},
        {BillRole::Refund, QStringLiteral("成功退款"), list("成功退款(元)|成功退款|退款金额(元)|退款金额|已退款金额")},
    };
    return roles;
}

const BillRoleInfo& billRoleInfo(BillRole role)
{
    // This is a position lookup, so it holds only while billRoles keeps the enum's order.
    return billRoles()[size_t(role)];
}

BillMapping presetMapping(const QStringList& titles)
{
    BillMapping m;
    QStringList plain;
    for (const QString& t : titles)
        plain << squeezed(t);
    QSet<int> taken;
    // Roles pick columns in list order, and each role stops at its first title that names a free
    // column. Date comes first, so a "交易时间" column goes to Date when no better date title is
    // present, and Time can then no longer take it.
    for (const BillRoleInfo& info : billRoles()) {
        for (const QString& want : info.titles) {
            const int c = int(plain.indexOf(squeezed(want)));
            if (c >= 0 && !taken.contains(c)) {
                m.set(info.role, c);
                taken.insert(c);
                break;
            }
        }
    }
    // A bank layout with titles of its own: a date and an amount by their words.
    auto byWord = [&](BillRole role, const QString& word) {
        // A role already mapped by an exact title keeps its column, so the Date call for "时间" does
        // nothing after "日期" found one.
        if (m.column(role) >= 0)
            return;
        for (int c = 0; c < plain.size(); ++c)
            if (!taken.contains(c) && plain[c].contains(word)) {
                m.set(role, c);
                taken.insert(c);
                return;
            }
    };
    byWord(BillRole::Date, QStringLiteral("日期"));
    byWord(BillRole::Date, QStringLiteral("时间"));
    // An amount is guessed by its words only when there are no separate income or expense columns,
    // since those decide the direction themselves.
    if (m.column(BillRole::Income) < 0 && m.column(BillRole::Expense) < 0) {
        byWord(BillRole::Amount, QStringLiteral("人民币"));
        byWord(BillRole::Amount, QStringLiteral("金额"));
    }
    // Titles "交易日, 记账日, 交易摘要, 人民币金额" map Date to column 0, Description to 2 and Amount to 3, and
    // turn the signs round.
    m.flipSign = creditCardLayout(titles);
    return m;
}

bool creditCardLayout(const QStringList& titles)
{
    // The short titles are the card issuers' own; a bank account's statement
    // that names both days in full is a card's only with a card's columns.
    bool traded = false, posted = false, longNames = false, card = false;
    for (const QString& t : titles) {
        const QString plain = squeezed(t);
        traded = traded || plain == QStringLiteral("交易日") || plain == QStringLiteral("交易日期");
        posted = posted || plain == QStringLiteral("记账日") || plain == QStringLiteral("记账日期") || plain == QStringLiteral("入账日") ||
                 plain == QStringLiteral("入账日期");
        longNames = longNames || plain.endsWith(QStringLiteral("日期"));
        card = card || plain.startsWith(QStringLiteral("人民币金额")) || plain.startsWith(QStringLiteral("原币金额")) ||
               plain.contains(QStringLiteral("卡号"));
    }
    // Both a trade day and a posting day are needed. Full "…日期" titles count only with a card's
    // column: "交易日期, 记账日期, 余额" gives false, while adding "卡号" gives true.
    return traded && posted && (!longNames || card);
}

QString billLayoutKey(const QStringList& titles)
{
    QStringList plain;
    for (const QString& t : titles)
        plain << squeezed(t);
    // The titles are compared without blanks, so the same layout with other spacing gets the same
    // key. The key is the first 16 hex digits of a SHA-1 over the titles joined with a unit
    // separator.
    return QString::fromLatin1(QCryptographicHash::hash(plain.join(u'\x1f').toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString billSource(const QList<QStringList>& lines, int titleLine, const QString& fileName)
{
    QString text = QFileInfo(fileName).fileName();
    for (int i = 0; i < titleLine && i < lines.size(); ++i)
        text += lines[i].join(u' ');
    // The text is the file name followed by the lines above the titles. It is checked for Alipay
    // before WeChat, so a text naming both gives "支付宝".
    if (text.contains(QStringLiteral("支付宝")) || text.contains(QLatin1String("alipay"), Qt::CaseInsensitive))
        return QStringLiteral("支付宝");
    if (text.contains(QStringLiteral("微信")) || text.contains(QLatin1String("wechat"), Qt::CaseInsensitive))
        return QStringLiteral("微信");
    return QStringLiteral("表头:") + billLayoutKey(lines.value(titleLine));
}

QString billSourceName(const QList<QStringList>& lines, int titleLine, const QString& fileName)
{
    const QString source = billSource(lines, titleLine, fileName);
    if (source == QStringLiteral("支付宝"))
        return source;
    if (source == QStringLiteral("微信"))
        return QStringLiteral("微信支付");
    // The card check comes before the bank words, so a card bill whose file name says "银行" is
    // still "信用卡".
    if (creditCardLayout(lines.value(titleLine)))
        return QStringLiteral("信用卡");
    QString text = QFileInfo(fileName).fileName();
    for (int i = 0; i < titleLine && i < lines.size(); ++i)
        text += lines[i].join(u' ');
    bool bank = text.contains(QStringLiteral("银行")) || text.contains(QLatin1String("bank"), Qt::CaseInsensitive);
    static const QStringList bankTitles{QStringLiteral("余额"), QStringLiteral("借贷"), QStringLiteral("对方户名"),
                                        QStringLiteral("对方账号"), QStringLiteral("记账日期"), QStringLiteral("入账日期")};
    for (const QString& title : lines.value(titleLine))
        bank = bank || containsAny(squeezed(title), bankTitles);
    return bank ? QStringLiteral("银行卡") : QFileInfo(fileName).fileName();
}

int BillSheet::importCount() const
{
    int n = 0;
    for (const BillRow& r : rows)
        n += r.include && r.kind ? 1 : 0;
    return n;
}

QList<std::pair<EntryKind, QString>> BillSheet::newCategories() const
{
    QList<std::pair<EntryKind, QString>> out;
    for (const BillRow& r : rows)
        if (r.include && r.kind && r.newCategory && !out.contains(std::pair{*r.kind, r.category}))
            out.append({*r.kind, r.category});
    return out;
}

BillSheet readBill(const QList<QStringList>& lines, int titleLine, const BillMapping& mapping, const QString& source)
{
    BillSheet sheet;
    sheet.lines = lines;
    sheet.titleLine = titleLine;
    sheet.mapping = mapping;
    sheet.source = source;
    // A title line outside the lines gives a sheet with no titles and no rows.
    if (titleLine < 0 || titleLine >= lines.size())
        return sheet;
    sheet.titles = lines[titleLine];
    auto title = [&](BillRole role) {
        const int c = mapping.column(role);
        // An unmapped column, one past the titles or one with an empty title is named in messages
        // by the role's caption.
        return c >= 0 && c < sheet.titles.size() && !sheet.titles[c].isEmpty() ? sheet.titles[c] : billRoleInfo(role).caption;
    };
    // Separate income and expense columns take precedence, and a mapped direction column is then
    // not read.
    const bool separate = mapping.column(BillRole::Income) >= 0 || mapping.column(BillRole::Expense) >= 0;
    const bool directionColumn = !separate && mapping.column(BillRole::Direction) >= 0;

    // Summary lines under the last row end the table.
    auto cellOf = [&](const QStringList& cells, BillRole role) {
        const int c = mapping.column(role);
        return c >= 0 ? cells.value(c).trimmed() : QString();
    };
    auto amountTextOf = [&](const QStringList& cells) {
        // With separate columns the two texts are only joined to see whether any amount is there;
        // each column is parsed on its own further down.
        return separate ? cellOf(cells, BillRole::Income) + cellOf(cells, BillRole::Expense) : cellOf(cells, BillRole::Amount);
    };
    qsizetype tableEnd = lines.size();
    // Only the run of blank and summary lines at the very end is cut off. A "合计" line between
    // records stays in the table and is read as a row there.
    while (tableEnd > titleLine + 1) {
        const QStringList& cells = lines[tableEnd - 1];
        const bool blank = cells.join(QString()).trimmed().isEmpty();
        if (!blank && !summaryLine(cells, billDate(cellOf(cells, BillRole::Date)), meaningful(amountTextOf(cells))))
            break;
        --tableEnd;
    }

    for (int i = titleLine + 1; i < lines.size(); ++i) {
        BillRow r;
        r.line = i + 1;
        r.cells = lines[i];
        auto cell = [&](BillRole role) { return cellOf(r.cells, role); };
        // Cut-off lines still get rows: blank ones as no record, the others as a footer whose
        // reason repeats the line without its trailing empty cells.
        if (i >= tableEnd) {
            r.state = BillRowState::NotARecord;
            r.reason = QStringLiteral("不是账单记录");
            if (!r.cells.join(QString()).trimmed().isEmpty()) {
                // The whole line as the bill wrote it, its commas too.
                QStringList text = r.cells;
                while (!text.isEmpty() && text.last().isEmpty())
                    text.removeLast();
                r.state = BillRowState::Footer;
                r.reason = QStringLiteral("表尾：") + text.join(u',');
            }
            sheet.rows << r;
            continue;
        }
        // Bytes that were no text, or a zero byte: nothing of the line is trusted.
        for (const BillRoleInfo& info : billRoles())
            if (BillFile::hasUnreadableText(cell(info.role))) {
                r.problem = QStringLiteral("“%1”列含有无法识别的字符（文件的编码不对或文件已损坏）！").arg(title(info.role));
                break;
            }
        if (!r.problem.isEmpty()) {
            sheet.rows << r;
            continue;
        }
        r.counterpart = meaningful(cell(BillRole::Counterpart));
        r.description = meaningful(cell(BillRole::Description));
        r.columnCategory = meaningful(cell(BillRole::Category));
        r.status = meaningful(cell(BillRole::Status));
        r.tradeNo = meaningful(cell(BillRole::TradeNo));
        r.method = meaningful(cell(BillRole::Method));
        r.billRemark = meaningful(cell(BillRole::Remark));

        const QString dateText = cell(BillRole::Date);
        const QString amountText = amountTextOf(r.cells);
        r.date = billDate(dateText);
        // A line with neither a date nor an amount is no record and no problem, so it never stops
        // the import.
        if (r.date.isEmpty() && amountText.isEmpty()) {
            // An empty line or a line of text among the rows.
            r.state = BillRowState::NotARecord;
            r.reason = QStringLiteral("不是账单记录");
            sheet.rows << r;
            continue;
        }
        // An amount without a readable date makes the row a problem.
        if (r.date.isEmpty()) {
            r.problem = cellNotDateMessage(title(BillRole::Date), importQuoted(dateText));
            sheet.rows << r;
            continue;
        }
        QString time = timeOfDay(cell(BillRole::Time));
        if (time.isEmpty())
            time = timeOfDay(dateText.mid(8));
        r.time = time.isEmpty() ? r.date : r.date + u' ' + time;

        // The amount and its direction.
        Money amount;
        if (separate) {
            Money in, out;
            // Each filled column is read as an absolute amount, and the row is income minus
            // expense. An expense of "-25.00" gives -25, an expense, and income 10 with expense 3
            // gives 7, an income. The first unreadable column ends the loop with a problem.
            for (auto [role, target] : {std::pair{BillRole::Income, &in}, std::pair{BillRole::Expense, &out}}) {
                const QString t = meaningful(cell(role));
                if (t.isEmpty())
                    continue;
                const std::optional<Money> m = billAmount(t);
                if (!m) {
                    r.problem = cellNotAmountMessage(title(role), importQuoted(t));
                    break;
                }
                *target = Money::fromCents(std::llabs(m->cents()));
            }
            amount = in - out;
        } else {
            const std::optional<Money> m = billAmount(amountText);
            if (!m) {
                r.problem = cellNotAmountMessage(title(BillRole::Amount), importQuoted(amountText));
            } else {
                amount = *m;
            }
        }
        // The refund, from its own column or else from the status.
        const QString refundText = meaningful(cell(BillRole::Refund));
        // A refund is read only for a row without a problem yet; a zero refund is ignored and a
        // negative one counts by its size.
        if (r.problem.isEmpty() && !refundText.isEmpty()) {
            const std::optional<Money> m = billAmount(refundText);
            if (!m)
                r.problem = cellNotAmountMessage(title(BillRole::Refund), importQuoted(refundText));
            else if (m->cents() != 0)
                r.refunded = Money::fromCents(std::llabs(m->cents()));
        }
        if (!r.problem.isEmpty()) {
            sheet.rows << r;
            continue;
        }
        // Here the amount's sign plays no part: the direction word alone decides, and any other
        // word makes the row neutral with that word in its reason.
        if (directionColumn) {
            const QString d = squeezed(meaningful(cell(BillRole::Direction)));
            if (incomeWords().contains(d))
                r.kind = EntryKind::Income;
            else if (expenseWords().contains(d))
                r.kind = EntryKind::Expense;
            r.amount = Money::fromCents(std::llabs(amount.cents()));
            if (!r.kind) {
                r.state = BillRowState::Neutral;
                const QString neutral = QStringLiteral("不计收支");
                r.reason = d.isEmpty() || d == neutral ? neutral : neutral + QStringLiteral("（%1）").arg(d);
                r.neutralRefund = billRefundStatus(r.status) && !billFailedStatus(r.status) && r.amount.cents() > 0;
            }
        } else {
            // With the signs turned round, a card bill's spending of 50.00 becomes -50.00, an
            // expense, and a repayment of -200.00 an income.
            if (mapping.flipSign)
                amount = -amount;
            if (amount.cents() > 0)
                r.kind = EntryKind::Income;
            else if (amount.cents() < 0)
                r.kind = EntryKind::Expense;
            r.amount = Money::fromCents(std::llabs(amount.cents()));
            if (!r.kind) {
                r.state = BillRowState::Neutral;
                r.reason = QStringLiteral("金额为0");
            }
        }
        // A direction with a zero amount is still neutral, in both the direction-column and the
        // sign case.
        if (r.kind && r.amount.cents() == 0) {
            r.kind.reset();
            r.state = BillRowState::Neutral;
            r.reason = QStringLiteral("金额为0");
        }
        if (r.kind) {
            if (r.refunded) {
                // A refund column: the row stands for what was kept.
                if (*r.refunded >= r.amount) {
                    r.refundedInFull = true;
                } else {
                    r.note = QStringLiteral("已扣除退款 %1，原金额 %2").arg(r.refunded->toDisplay(), r.amount.toDisplay());
                    r.amount = r.amount - *r.refunded;
                    r.netOfRefund = true;
                }
            } else if (billRefundStatus(r.status)) {
                // The refund comes as a row of its own: the purchase stays whole
                // unless the status names an amount that is all of it.
                r.refunded = refundInStatus(r.status);
                // The status path never changes the amount. With no figure in the status, the
                // refund is full unless the status says "部分", and such a row gets a note without a
                // figure.
                const bool partly = r.status.contains(QStringLiteral("部分"));
                r.refundedInFull = r.refunded ? *r.refunded >= r.amount : !partly;
                if (!r.refundedInFull)
                    r.note = QStringLiteral("部分退款%1，退款另记为收入")
                                 .arg(r.refunded ? QStringLiteral(" ") + r.refunded->toDisplay() : QString());
            }
        }
        sheet.rows << r;
    }
    return sheet;
}
