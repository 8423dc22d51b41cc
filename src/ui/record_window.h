#pragma once
// The base of every list-and-detail window (name lists, accounts, bookings):
// the list `DBGrid1` over a QueryTableModel with title-click sorting, a detail
// group bound to the current row, the record navigator and the button bar
// "新增 修改 保存 取消 删除 [查询] 退出" with the two save buttons `ButSave`
// and `ButSaveEdit` at one place, and the browse / entry states.  A window
// says what it is with a RecordWindowOptions and fills in the hooks.

#include "ui/app_context.h"
#include "ui/query_table_model.h"
#include "ui/shared_book.h"

#include <QAction>
#include <QWidget>

class QGridLayout;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

struct RecordWindowOptions {
    QString objectName;            // "TfrmInTable"
    QString caption;               // window title
    QString detailCaption;         // the detail group's title
    QString editCaption = QStringLiteral("修改（&E）");
    bool hasEdit = true;           // the account window has no 修改 button
    bool hasQuery = false;         // entry windows have 查询
    bool hasNavigator = true;
    bool hasExit = true;
    bool hasEntry = true;          // false: a list with 删除 and 退出 only (no detail group, no entry buttons)
    QString deleteQuestion;        // empty: "确认要删除吗？该删除将不可恢复！"
    bool titleSort = true;         // a click on a column title sorts the list
    QStringList hiddenColumns = {QStringLiteral("ID")};
    QStringList moneyColumns;      // titles of columns holding cents
    QString gridToolTip = QStringLiteral("亲，鼠标右键 有惊喜哟！");
};

class RecordWindow : public QWidget, public FollowsOtherPrograms {
    Q_OBJECT
public:
    enum class State { Browse, EntryNew, EntryEdit };

    RecordWindow(AppContext& ctx, RecordWindowOptions options, QWidget* parent = nullptr);

    State state() const { return state_; }
    QueryTableModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }
    QGroupBox* detailGroup() const { return detail_; }
    QMenu* popupMenu() const { return popup_; }
    // The row the detail group shows, -1 when the list is empty.
    int currentRow() const;
    qint64 currentId() const;
    void selectRow(int row);
    // Selects the row with this key; false when it is not listed.
    bool selectId(qint64 id);

    // Rebuilds the list from the window's statement (and its labels).
    virtual void Ref();
    // Another program changed the book: the list is read again at the same
    // record and scroll position; during an entry or while a question is
    // open, once it ends, so that nothing being typed is overwritten and no
    // answer goes to another record than the one asked about.  When the
    // record is gone, no record is current: the selection never moves to a
    // neighbour by itself.
    void othersChanged() override;

signals:
    // After every change between browse and the entry states.
    void stateSwitched(RecordWindow::State state);

public slots:
    void ButNewClick();
    void ButMedClick();
    void ButSaveClick();
    void ButSaveEditClick();
    void ButCanClick();
    void ButDelClick();
    void ButQueryClick();
    void ButExiClick();

protected:
    // The window's list; called by Ref.
    virtual ListQuery listQuery() const = 0;
    // Called by Ref before the list is read: a window that counts its rows
    // with its totals says how many, so the list does not count them again.
    virtual std::optional<qint64> countRows() { return std::nullopt; }
    // After each Ref: labels, column widths.
    virtual void afterRef() {}
    // Shows the current row in the detail fields (row -1: empties them).
    virtual void showRow(int row) = 0;
    // Entering the entry states: empty or preset fields / fields of the current row.
    virtual void beginNew() = 0;
    virtual bool beginEdit() { return currentRow() >= 0; }
    // The saves: true when stored (the window then returns to browse).
    virtual bool saveNew() = 0;
    virtual bool saveEdit() { return false; }
    // Delete of the current row after the question was answered Yes.
    virtual void deleteCurrent() = 0;
    // Whether 删除 applies to the current row (asked before the question); may show a message.
    virtual bool canDelete() { return currentRow() >= 0; }
    // The question before a delete; empty: "确认要删除吗？该删除将不可恢复！".
    virtual QString deleteQuestion() { return options_.deleteQuestion; }
    virtual void query() {}
    // The detail fields switch between shown values and editors (pickers).
    virtual void stateChanged(State) {}

    // An item of the list's pop-up menu, found by `name`, that runs `slot`.
    template <class Window>
    QAction* addPopupItem(const char* name, const QString& caption, void (Window::*slot)())
    {
        QAction* a = addPopupAction(name, caption);
        connect(a, &QAction::triggered, static_cast<Window*>(this), slot);
        return a;
    }

    // The detail group's layout, for the fields of the window.
    QGridLayout* detailLayout() const { return detailLayout_; }
    // A row of buttons or labels above the list, right side (counts and totals).
    QWidget* topBar() const { return topBar_; }
    // Runs an action; an engine error is shown and false returned.
    bool guarded(const std::function<void()>& action);
    // A Yes/No question (No by default) about the current record: the list
    // is not read again while it is open.
    bool ask(const QString& caption, const QString& text);
    // The list read again at the same record and scroll position.
    void reread();
    // Says so when the record the user chose was deleted by another program
    // (the list then has no current record); true when it was.
    bool sayWhenChosenIsGone();
    // A write on a book that is only looked at (a backup) is refused before
    // any question; true when refused (and said).
    bool refusedAsBrowseOnly();
    MessageService& messages() const { return *ctx_.messages; }
    void setState(State s);

    AppContext& ctx_;
    RecordWindowOptions options_;

private:
    void buildButtons(QWidget* bar);
    QAction* addPopupAction(const char* name, const QString& caption);

    State state_ = State::Browse;
    bool othersPending_ = false;
    bool asking_ = false;
    qint64 goneId_ = 0;            // the chosen record, deleted by another program
    QueryTableModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QGroupBox* detail_ = nullptr;
    QGridLayout* detailLayout_ = nullptr;
    QWidget* topBar_ = nullptr;
    QMenu* popup_ = nullptr;
    QWidget* navigator_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* saveEdit_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* query_ = nullptr;
    QPushButton* exit_ = nullptr;
};

inline const QString kDeleteQuestion = QStringLiteral("确认要删除吗？该删除将不可恢复！");

// kDeleteQuestion in a Yes/No box captioned "删除", No by default; on a book
// that is only looked at (a backup) the refusal instead, and false.
bool confirmDelete(AppContext& ctx, QWidget* parent);
// A write on a book that is only looked at is refused before any question:
// true when refused (and said).
bool refusedAsBrowseOnly(AppContext& ctx, QWidget* parent);
