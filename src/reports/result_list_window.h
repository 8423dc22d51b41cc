#pragma once
// The filtered lists of the report menu (income, expenses, transfers, debts,
// claims, investments and the repayment, collection and return records): one
// window made from its descriptor.  "查询" lists the records of the ticked
// conditions with their count and totals; the debt, claim and investment lists
// show the movements of the clicked record below; "打印" prints the list as it
// was last queried (sorted as the boxes now read) and "Excel" exports it.

#include "output/list_filter.h"
#include "ui/app_context.h"
#include "ui/list_output.h"
#include "ui/shared_book.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ListFilterWidget;
class QLabel;
class QPushButton;
class QTableView;
class QueryTableModel;

class ResultListWindow : public QWidget, public FollowsOtherPrograms {
    Q_OBJECT
public:
    ResultListWindow(AppContext& ctx, const ListDescriptor& d, QWidget* parent = nullptr);
    ~ResultListWindow() override;

    // Lists longer than this show their rows first and their totals once
    // summed (in a thread of their own).  Every list longer than a block
    // shows its first rows at once and is counted in a thread of its own.
    static constexpr qint64 kTotalsAtOnce = 100000;
    void setTotalsAtOnce(qint64 rows) { totalsAtOnce_ = rows; }
    // Counts and totals still being worked out in the background, for this query or earlier ones.
    int totalsBeingSummed() const { return int(totalsThreads_.size()); }

    const ListDescriptor& descriptor() const { return d_; }
    ListFilterWidget* filterPanel() const { return panel_; }
    QueryTableModel* model() const { return model_; }
    QueryTableModel* detailModel() const { return detailModel_; }
    // Where prints go (the preview unless a test says otherwise).
    void setReportSink(ReportSink sink) { sink_ = std::move(sink); }
    // Prints longer than this are laid out only when the user agrees.
    void setPagesWithoutAsking(int pages) { pagesWithoutAsking_ = pages; }

    // Lists with only this name box ticked (the openers of the journal).
    void preset(const QString& column, const QString& name);
    // Rebuilds the list from the last query's conditions, sorted as the boxes read now.
    void Ref();
    // Another program changed the book: the list shown is read again at the
    // same record and scroll position.
    void othersChanged() override;
    QTableView* grid() const { return grid_; }

public slots:
    void BitBtn1Click();   // 查询
    void BitBtn2Click();   // Excel
    void BitBtn4Click();   // 打印
    void DBGrid1CellClick();

protected:
    // After the first "查询" (the journal attaches its pop-up menu).
    virtual void queried() {}
    // The filter of the list shown; valid after a query.
    std::optional<ListFilter> shownFilter() const;
    QString book() const;

    AppContext& ctx_;
    const ListDescriptor& d_;
    ListFilterWidget* panel_ = nullptr;
    QueryTableModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QueryTableModel* detailModel_ = nullptr;
    QTableView* detailGrid_ = nullptr;
    QPushButton* excel_ = nullptr;
    QPushButton* print_ = nullptr;
    QList<QLabel*> labels_;     // Label2 (count), Label3 and Label5 (totals)
    QLabel* where_ = nullptr;   // LabWhere
    std::optional<ListFilterValues> last_;    // the conditions of the last query or opener
    std::optional<ListFilterValues> shown_;   // and the sort the list shows
    ReportSink sink_ = previewSink();
    QPointer<ListJob> job_;   // the export or print under way
    int pagesWithoutAsking_ = kPagesWithoutAsking;
    void setOutputEnabled(bool on);

private:
    // The totals labels; nothing: still being summed.
    void showTotals(const std::optional<ListTotals>& t);
    // The count is known: shown, and the totals summed now or in the background.
    void counted(const ListFilter& f, qint64 count);
    void sumInBackground(const ListFilter& f);
    void countInBackground(const ListFilter& f);
    // `work` on a connection of its own in a thread of its own, then `done`
    // on the window's thread unless a newer query started meanwhile.
    void inBackground(std::function<void(Database&)> work, std::function<void()> done);
    std::optional<ListPlace> pendingPlace_;   // restored once the count arrives
    quint64 totalsGeneration_ = 0;
    qint64 totalsAtOnce_ = kTotalsAtOnce;
    QList<class QThread*> totalsThreads_;
};
