#pragma once
// The filtered lists of the report menu and the fund-flow journal, described
// as data: one descriptor per window (table and join, filter boxes, sort items,
// columns, totals, detail grid, print template, export parameters), and one
// filter object that turns the ticked boxes into the condition with its bound
// values.  The list, its count and totals, the print rows and the export all
// come from that one object.

#include "data/data_services.h"
#include "data/list_query.h"
#include "output/sheet_doc.h"

#include <QDate>
#include <functional>
#include <optional>

class Database;

struct ListColumnDesc {
    QString title;        // the list's column title ("日期")
    QString expression;   // "IDate"
    bool money = false;
    bool hidden = false;
};

struct NameFilterDesc {
    const char* checkName;    // object name of its check box
    QString caption;          // "收入类别"
    const char* inputName;    // "ComboBox3"
    QString column;           // "IName"
    PickList list;            // the names offered
    std::optional<NameList> typeAhead;  // editable box completing names while typing
};

struct SortItemDesc {
    QString caption;          // "金额"
    QString expression;       // "IMoney"
    QString collation;        // "GBK" for names
};

struct TotalDesc {
    QString label;            // "合计金额"
    QString expression;       // "IMoney" (summed)
    int exportColumn = 0;     // the export's totals-row column
};

struct DetailDesc {
    QString table;            // "BorrowR"
    QString keyColumn;        // "BID"
    QList<ListColumnDesc> columns;
    QString dateColumn;       // newest first
};

struct PrintColumnDesc {
    QString title;
    QString field;
    double startMm;
    bool money = false;
    bool total = false;       // summed in the summary and on every page
};

struct PrintDesc {
    QString reportWord;       // "收入报表"
    QString documentName;     // "Print/theSR.rf3"
    QList<PrintColumnDesc> columns;
};

struct ExportDesc {
    QString titleWord;        // "-收入表"
    QList<double> widths;
    QStringList headers;      // after "序号"; each reads the list column of that title
    int countColumn = 2;      // 0: the totals row carries no count
    enum class Page { Standard, LandscapeAndFooter, BottomMarginAndFooter } page = Page::Standard;
};

struct ListDescriptor {
    const char* windowClass;  // "TfrmP_In"
    QString caption;          // "收入查询"
    QString table;            // "InTable": the records listed (the print reads it)
    // What the list reads: the table, or the table joined with its parent as
    // one row source (a record without its parent is not listed).
    QString source;
    QString dateCaption;      // the date box
    QString dateColumn;
    QList<NameFilterDesc> names;
    QString remarkCaption = QStringLiteral("备        注");
    const char* remarkInput = "Edit1";
    QString remarkColumn;
    QList<SortItemDesc> sorts;           // empty: no sort group, fixedOrder applies
    std::optional<SortItemDesc> fixedOrder;  // transfer list: by date, newest first
    bool fixedDescending = false;
    bool dateTicked = true;              // the date box starts ticked
    bool sortByCheck = false;            // a ticked "排        序" box instead of the sort group
    QList<ListColumnDesc> columns;       // ID first (hidden), then the shown columns
    QList<TotalDesc> totals;
    QString countLabel = QStringLiteral("笔数：");
    std::optional<DetailDesc> detail;
    std::optional<PrintDesc> print;
    ExportDesc exportDesc;
    QList<std::pair<QString, int>> columnWidths;   // title -> pixels
};

// The nine lists of the report menu, and the journal.
const QList<ListDescriptor>& resultListDescriptors();
const ListDescriptor* resultListDescriptor(const QString& windowClass);
const ListDescriptor& journalDescriptor();

// What the boxes of a list window hold; an unset box does not filter.
struct ListFilterValues {
    QDate from, to;                 // the pickers (the export title reads them even when unticked)
    bool dateTicked = false;
    QList<std::optional<QString>> names;   // per name box of the descriptor
    std::optional<QString> remark;
    int sortItem = 0;               // index into the descriptor's sorts; -1: no sort
    bool descending = false;
};

struct ListTotals {
    qint64 count = 0;
    QList<std::optional<MoneyTotal>> sums;   // per total, exact; empty when no row matches
};

class ListFilter {
public:
    ListFilter(const ListDescriptor& d, const QString& book, const ListFilterValues& v);

    const ListDescriptor& descriptor() const { return d_; }
    const ListFilterValues& values() const { return v_; }
    // The condition after the book, with its values: " AND ...".
    QString conditionSql() const { return condition_; }
    QVariantList conditionParams() const { return params_; }

    ListQuery listQuery() const;
    ListTotals totals(Database& db) const;
    // Every listed row, in the list's order, handed to `row` column by column
    // (the descriptor's columns); `row` returns false to stop.
    bool forEachRow(Database& db, const std::function<bool(const QVariantList&)>& row) const;

    // The print rows: ID, BName and the print fields, in the list's order.
    ListQuery printQuery() const;
    QString printSql() const;
    // The count of the print rows and, per print column, the sum of a
    // totalled money column (nothing for the others), summed by the engine.
    ListTotals printTotals(Database& db) const;
    QVariantList printParams() const;

    // The export title: book name, title word and the picker dates.
    QString exportTitle() const;
    QString exportCaption() const;   // the workbook's caption: book name and title word
    QStringList exportHeaders() const;
    // The texts of one listed row under the export headers (without "序号").
    QStringList exportRow(const QVariantList& row) const;
    // The totals row: "合计", the count (when the list has one), the sums.
    QMap<int, QString> exportTotals(const ListTotals& t) const;
    SheetPageSetup exportPage() const;

    // The detail rows of one record (newest first).
    ListQuery detailQuery(qint64 id) const;

private:
    QString fromSql() const;
    QList<ListOrderTerm> order() const;

    const ListDescriptor& d_;
    QString book_;
    ListFilterValues v_;
    QString condition_;
    QVariantList params_;
};

// " LIKE ? ESCAPE '\'" pattern matching `text` anywhere, wildcards taken literally.
QString likeAnywhere(const QString& text);
