/*
 * Implements the shared list-and-detail window. The constructor builds a grid over a
 * QueryTableModel, a detail group, a top bar and the button bar, and wires title clicks, the
 * context menu and current-row changes. setState moves the window between Browse and the two entry
 * states: it enables controls, calls the stateChanged hook and emits stateSwitched. Ref rebuilds
 * the list from listQuery and countRows, and reread wraps it to keep the chosen record.
 * othersChanged holds such rereads back while an entry or an ask question is open, then replays
 * them through a zero-delay timer; the button slots check the state before calling the subclass
 * hooks.
 */
#include "ui/record_window.h"

#include "data/data_services.h"
#include "ui/action_guard.h"
#include "ui/message_service.h"
#include "ui/report_controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Free function so windows that are not RecordWindows share the same refusal; it shows the message
// and returns true only when the database is browse-only.
bool refusedAsBrowseOnly(AppContext& ctx, QWidget* parent)
{
    if (!ctx.db->browseOnly())
        return false;
    ctx.messages->show(parent, browseOnlyRefusal());
    return true;
}

bool confirmDelete(AppContext& ctx, QWidget* parent)
{
    // The refusal is tried first, so on a browse-only book no question appears and the result is
    // false.
    return !refusedAsBrowseOnly(ctx, parent) && ctx.messages->question(parent, QStringLiteral("删除"), kDeleteQuestion, false);
}

RecordWindow::RecordWindow(AppContext& ctx, RecordWindowOptions options, QWidget* parent)
    : QWidget(parent), ctx_(ctx), options_(std::move(options))
{
    setObjectName(options_.objectName);
    setWindowTitle(options_.caption);
    // Closing, including through the exit button, deletes the window, and with it the model, menu
    // and buttons parented to it.
    setAttribute(Qt::WA_DeleteOnClose);

    // Money columns are set before any query, so the first rows shown are already formatted.
    model_ = new QueryTableModel(*ctx_.db, this);
    model_->setMoneyColumns(options_.moneyColumns);

    grid_ = ReportControls::rowGrid(model_, this);
    grid_->setToolTip(options_.gridToolTip);
    // The sectionClicked handler below checks titleSort too, so with it off a click does nothing
    // either way.
    grid_->horizontalHeader()->setSectionsClickable(options_.titleSort);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    // The menu opens only in browse and only once a subclass has added items; pos is in viewport
    // coordinates, hence the mapping through the viewport.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (state_ == State::Browse && !popup_->actions().isEmpty())
            popup_->popup(grid_->viewport()->mapToGlobal(pos));
    });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (state_ != State::Browse || !options_.titleSort)
            return;
        model_->toggleSort(column);
        // After the sort the hidden titles are looked up again by name; a title the list lacks
        // (columnOf -1) is skipped.
        for (const QString& hidden : options_.hiddenColumns)
            if (model_->columnOf(hidden) >= 0)
                grid_->setColumnHidden(model_->columnOf(hidden), true);
        // After a sort the old row number names another record, so the first row becomes current,
        // or none on an empty list.
        selectRow(model_->rowCount() > 0 ? 0 : -1);
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Any valid current row clears goneId_, so the gone-record message stops once the user
        // picks something.
        if (current.isValid())
            goneId_ = 0;
        // During an entry the detail fields hold typed values, so row changes do not refill them;
        // row -1 empties them.
        if (state_ == State::Browse)
            showRow(current.isValid() ? current.row() : -1);
    });

    detail_ = new QGroupBox(options_.detailCaption, this);
    detail_->setObjectName(QStringLiteral("GroupBox1"));
    detailLayout_ = new QGridLayout(detail_);
    detailLayout_->setHorizontalSpacing(12);

    topBar_ = new QWidget(this);
    auto* topLayout = new QHBoxLayout(topBar_);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addStretch();

    auto* bar = new QWidget(this);
    buildButtons(bar);

    // Without entry the group is only hidden; it stays in the layout below.
    if (!options_.hasEntry)
        detail_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(topBar_);
    middle->addWidget(detail_);
    layout->addLayout(middle);
    layout->addWidget(bar);
}

void RecordWindow::buildButtons(QWidget* bar)
{
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    if (options_.hasNavigator) {
        navigator_ = new QWidget(bar);
        navigator_->setObjectName(QStringLiteral("DBNavigator1"));
        auto* nav = new QHBoxLayout(navigator_);
        nav->setContentsMargins(0, 0, 0, 0);
        nav->setSpacing(2);
        // where selects the move in the click handler: 0 first, 1 prior, 2 next, 3 last.
        const struct { const char* name; const char* hint; QStyle::StandardPixmap icon; int where; } steps[] = {
            {"NavFirst", "第一条", QStyle::SP_MediaSkipBackward, 0}, {"NavPrior", "上一条", QStyle::SP_MediaSeekBackward, 1},
            {"NavNext", "下一条", QStyle::SP_MediaSeekForward, 2}, {"NavLast", "最后一条", QStyle::SP_MediaSkipForward, 3}};
        for (const auto& s : steps) {
            auto* b = new QToolButton(navigator_);
            b->setObjectName(QString::fromLatin1(s.name));
            b->setToolTip(QString::fromUtf8(s.hint));
            // Icons alone say nothing to a screen reader.
            b->setAccessibleName(QString::fromUtf8(s.hint));
            b->setIcon(style()->standardIcon(s.icon));
            nav->addWidget(b);
            // Copied into a local because steps is a local array; the lambda outlives this
            // function and must capture a value.
            const int where = s.where;
            connect(b, &QToolButton::clicked, this, [this, where] {
                int row = currentRow();
                const int last = model_->rowCount() - 1;
                // Example with 10 rows (last 9): next on row 9 gives qMin(9, 10) = 9 and stays
                // put; with no current row (-1), prior gives qMax(0, -2) = 0 and next gives 0.
                row = where == 0 ? 0 : where == 1 ? qMax(0, row - 1) : where == 2 ? qMin(last, row + 1) : last;
                // On an empty list last is -1, so every button clears the selection.
                selectRow(last < 0 ? -1 : row);
            });
        }
        layout->addWidget(navigator_);
    }
    layout->addStretch();
    // Each call creates a button, connects its click to the given member slot and appends it, so
    // the call order sets the left-to-right order.
    auto button = [&](const char* name, const QString& caption, void (RecordWindow::*slot)()) {
        auto* b = new QPushButton(caption, bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(88);
        connect(b, &QPushButton::clicked, this, slot);
        layout->addWidget(b);
        return b;
    };
    if (options_.hasEntry) {
        // These four exist only with hasEntry; setState tests new_ and save_ before touching them,
        // and saveEdit_ and cancel_ are created together with save_.
        new_ = button("ButNew", QStringLiteral("新增（&N）"), &RecordWindow::ButNewClick);
        if (options_.hasEdit)
            edit_ = button("ButMed", options_.editCaption, &RecordWindow::ButMedClick);
        save_ = button("ButSave", QStringLiteral("保存（&S）"), &RecordWindow::ButSaveClick);
        saveEdit_ = button("ButSaveEdit", QStringLiteral("保存（&S）"), &RecordWindow::ButSaveEditClick);
        cancel_ = button("ButCan", QStringLiteral("取消（&C）"), &RecordWindow::ButCanClick);
    }
    delete_ = button("ButDel", QStringLiteral("删除（&D）"), &RecordWindow::ButDelClick);
    if (options_.hasQuery)
        query_ = button("ButQuery", QStringLiteral("查询（&Q）"), &RecordWindow::ButQueryClick);
    if (options_.hasExit)
        exit_ = button("ButExi", QStringLiteral("退出（&X）"), &RecordWindow::ButExiClick);
    // The two save buttons share one caption and place; only one may show, and the window starts
    // in browse, where the edit save is hidden.
    if (saveEdit_)
        saveEdit_->hide();
}

int RecordWindow::currentRow() const
{
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

qint64 RecordWindow::currentId() const
{
    const int row = currentRow();
    // 0 stands for no current row; otherwise the id is read from the row's ID column.
    return row < 0 ? 0 : model_->id(row);
}

void RecordWindow::selectRow(int row)
{
    // Covers -1 and stale rows past the end: nothing is current and the detail fields are emptied.
    if (row < 0 || row >= model_->rowCount()) {
        grid_->setCurrentIndex({});
        showRow(-1);
        return;
    }
    int column = 0;
    // The current cell goes to the first visible column, since the default hidden ID column would
    // otherwise hold it.
    while (column < model_->columnCount() && grid_->isColumnHidden(column))
        ++column;
    grid_->setCurrentIndex(model_->index(row, column));
    grid_->selectRow(row);
    // Called here as well because currentRowChanged does not fire when the row stays the same, and
    // its handler skips showRow outside browse.
    showRow(row);
}

bool RecordWindow::selectId(qint64 id)
{
    const int row = model_->rowOf(id);
    // A record not listed leaves the selection as it was.
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void RecordWindow::Ref()
{
    // Asked before setQuery so a count the subclass made with its totals is reused; nullopt lets
    // the model count.
    const std::optional<qint64> count = countRows();
    model_->setQuery(listQuery(), count);
    for (int c = 0; c < model_->columnCount(); ++c)
        grid_->setColumnHidden(c, options_.hiddenColumns.contains(model_->titles().value(c), Qt::CaseInsensitive));
    selectRow(model_->rowCount() > 0 ? 0 : -1);
    // Runs last, so labels and widths see the new list and its selection.
    afterRef();
}

void RecordWindow::setState(State s)
{
    // A field of the detail group loses the focus when the group is disabled;
    // the focus then leaves the window and its keys (Alt+N, Alt+E) with it.
    QWidget* focused = focusWidget();
    // Read before detail_ is disabled, because disabling it moves the focus away.
    const bool focusInDetail = focused && detail_->isAncestorOf(focused);
    // Set first so the hooks and handlers run below already see the new state.
    state_ = s;
    const bool browse = s == State::Browse;
    detail_->setEnabled(!browse);
    if (new_)
        new_->setEnabled(browse);
    if (edit_)
        edit_->setEnabled(browse);
    delete_->setEnabled(browse);
    if (query_)
        query_->setEnabled(browse);
    if (save_) {
        // In EntryEdit the edit save takes the place of the new save; in browse the new save shows
        // but is disabled.
        save_->setVisible(s != State::EntryEdit);
        save_->setEnabled(s == State::EntryNew);
        saveEdit_->setVisible(s == State::EntryEdit);
        saveEdit_->setEnabled(s == State::EntryEdit);
        cancel_->setEnabled(!browse);
    }
    // The grid is disabled during an entry so the current row cannot change under the typed
    // fields.
    grid_->setEnabled(browse);
    if (navigator_)
        navigator_->setEnabled(browse);
    // The hook switches fields between editors and shown values before showRow refills them on
    // return to browse, which drops values typed before a cancel.
    stateChanged(s);
    if (browse) {
        showRow(currentRow());
        if (focusInDetail)
            grid_->setFocus();
    }
    emit stateSwitched(s);
    // A change held back during the entry is replayed after the current slot finishes; the lambda
    // checks the flag again because another replay may have handled it first.
    if (browse && othersPending_)
        QTimer::singleShot(0, this, [this] {
            if (othersPending_)
                othersChanged();
        });
}

void RecordWindow::othersChanged()
{
    // While entering or asking, the change is only remembered; setState and ask replay it later.
    if (state_ != State::Browse || asking_) {
        othersPending_ = true;
        return;
    }
    // Cleared before reread, so a notice arriving during the reread is not lost.
    othersPending_ = false;
    reread();
}

void RecordWindow::reread()
{
    // Taken before Ref, which resets the list and selects row 0.
    const ListPlace place = ListPlace::of(grid_, model_);
    Ref();
    const int row = place.restore(grid_, model_);
    showRow(row);
    // Only a record that was current and is no longer listed is remembered as gone.
    if (row < 0 && place.id != 0)
        goneId_ = place.id;
}

bool RecordWindow::sayWhenChosenIsGone()
{
    // The message repeats on each attempt until a row becomes current and clears goneId_.
    if (currentRow() >= 0 || goneId_ == 0)
        return false;
    messages().show(this, kRecordGone);
    return true;
}

bool RecordWindow::refusedAsBrowseOnly()
{
    // Qualified with :: because this member hides the free function of the same name.
    return ::refusedAsBrowseOnly(ctx_, this);
}

bool RecordWindow::ask(const QString& caption, const QString& text)
{
    // While the modal question runs its own event loop, change notices only set othersPending_, so
    // the answer still refers to the record asked about.
    asking_ = true;
    const bool yes = messages().question(this, caption, text, false);
    asking_ = false;
    // Replayed after the calling slot returns, by the same zero-delay path as in setState.
    if (othersPending_)
        QTimer::singleShot(0, this, [this] {
            if (othersPending_)
                othersChanged();
        });
    return yes;
}

QAction* RecordWindow::addPopupAction(const char* name, const QString& caption)
{
    QAction* a = popup_->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

bool RecordWindow::guarded(const std::function<void()>& action)
{
    return guardAction(messages(), this, action);
}

void RecordWindow::ButNewClick()
{
    // Slots are public and can be called directly, so each checks the state itself instead of
    // relying on disabled buttons.
    if (state_ != State::Browse || !options_.hasEntry)
        return;
    setState(State::EntryNew);
    // Called after setState, so the stateChanged hook has already turned the fields into editors.
    beginNew();
}

void RecordWindow::ButMedClick()
{
    // The gone check comes before the row check, so the user hears why nothing happens when
    // another program deleted the chosen record.
    if (state_ != State::Browse || !options_.hasEntry || sayWhenChosenIsGone() || currentRow() < 0)
        return;
    setState(State::EntryEdit);
    if (!beginEdit())
        setState(State::Browse);
}

void RecordWindow::ButSaveClick()
{
    if (state_ != State::EntryNew)
        return;
    bool stored = false;
    // An engine error or a false saveNew keeps EntryNew, so the typed values stay for another try.
    if (guarded([&] { stored = saveNew(); }) && stored) {
        setState(State::Browse);
        new_->setFocus();
    }
}

void RecordWindow::ButSaveEditClick()
{
    if (state_ != State::EntryEdit)
        return;
    bool stored = false;
    if (guarded([&] { stored = saveEdit(); }) && stored)
        setState(State::Browse);
}

void RecordWindow::ButCanClick()
{
    if (state_ == State::Browse)
        return;
    setState(State::Browse);
}

void RecordWindow::ButDelClick()
{
    // Order matters: gone record, no row, then the browse-only refusal, all before canDelete or
    // any question.
    if (state_ != State::Browse || sayWhenChosenIsGone() || currentRow() < 0 || refusedAsBrowseOnly())
        return;
    // The answer belongs to the record asked about, whatever the list does meanwhile.
    const qint64 id = currentId();
    if (!canDelete())
        return;
    const QString own = deleteQuestion();
    if (!ask(QStringLiteral("删除"), own.isEmpty() ? kDeleteQuestion : own))
        return;
    // If the current record changed while the question was open, the asked-about record is
    // selected again by id; if it is no longer listed, nothing is deleted.
    if (currentId() != id && !selectId(id))
        return;
    // The result is not used; guarded already showed any engine error.
    guarded([&] { deleteCurrent(); });
}

void RecordWindow::ButQueryClick()
{
    if (state_ == State::Browse)
        query();
}

void RecordWindow::ButExiClick()
{
    close();
}
