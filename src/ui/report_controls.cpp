/*
 * Builds the widgets that report windows share and gives each a fixed object name. BusyCursor
 * shows the wait cursor for its own lifetime and registers tick as the database's progress
 * handler. The database calls tick while a statement runs; after 200 ms tick opens a modal busy
 * dialog and repaints at most every 50 ms, returning 0 each time. The destructor unregisters the
 * handler before deleting the dialog, so no tick reaches a destroyed object.
 */
#include "ui/report_controls.h"

#include "data/database.h"
#include "ui/form_fields.h"

#include <QApplication>
#include <QProgressDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace ReportControls {

std::optional<QString> Pick::value() const
{
    // Unticked gives nullopt, meaning no condition; ticked with nothing picked (index -1) gives an
    // empty string.
    if (!check->isChecked())
        return std::nullopt;
    return box->currentIndex() >= 0 ? box->currentText() : QString();
}

Pick addPick(QGridLayout* grid, int row, int column, const QString& caption, const char* checkName,
             const char* boxName, QWidget* parent)
{
    Pick p;
    p.check = new QCheckBox(caption, parent);
    p.check->setObjectName(QLatin1String(checkName));
    p.box = new QComboBox(parent);
    p.box->setObjectName(QLatin1String(boxName));
    p.box->setEditable(false);
    p.box->setMinimumWidth(120);
    // activated fires only on user picks, so filling or setting the box from code does not tick
    // it; the check box is the context, so the connection ends with it.
    QObject::connect(p.box, &QComboBox::activated, p.check, [c = p.check] { c->setChecked(true); });
    grid->addWidget(p.check, row, column);
    grid->addWidget(p.box, row, column + 1);
    return p;
}

QDateEdit* dateEdit(const QDate& date, const char* objectName, QWidget* parent)
{
    auto* d = new QDateEdit(date, parent);
    makeDateField(d);
    d->setObjectName(QLatin1String(objectName));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QPushButton* button(const QString& caption, const char* objectName, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(objectName));
    return b;
}

RunButtons runButtons(const QString& runCaption, QWidget* window)
{
    RunButtons b;
    b.run = button(runCaption, "BitBtn1", window);
    b.excel = button(QStringLiteral("Excel"), "BitBtn2", window);
    b.exit = button(QStringLiteral("退出"), "BitBtn3", window);
    // The report window enables Excel once it has a result.
    b.excel->setEnabled(false);
    QObject::connect(b.exit, &QPushButton::clicked, window, &QWidget::close);
    // The layout has no parent; the caller must add it to a layout, which then owns it.
    b.row = new QHBoxLayout;
    for (QPushButton* button : {b.run, b.excel, b.exit})
        b.row->addWidget(button);
    return b;
}

QTableView* rowGrid(QAbstractItemModel* model, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QStringLiteral("DBGrid1"));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setDefaultSectionSize(24);
    return view;
}

QTableView* grid(const char* objectName, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(objectName));
    // The model is parented to the view, and fillGrid casts view->model() to this type, so
    // fillGrid may only be given grids made here.
    view->setModel(new QStandardItemModel(view));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

void fillGrid(QTableView* view, const QStringList& headers, const QList<QStringList>& rows, const QList<int>& rightAligned)
{
    auto* model = static_cast<QStandardItemModel*>(view->model());
    // clear also drops the header labels, which are therefore set again at once.
    model->clear();
    model->setHorizontalHeaderLabels(headers);
    model->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // Cells beyond the headers are dropped; a short row leaves its last cells empty.
        for (int c = 0; c < rows[r].size() && c < headers.size(); ++c) {
            auto* item = new QStandardItem(rows[r][c]);
            if (rightAligned.contains(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model->setItem(r, c, item);
        }
    }
}

QStringList gridRow(QTableView* view, int row)
{
    QStringList out;
    const auto* model = view->model();
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->index(row, c).data().toString();
    return out;
}

QLabel* label(const char* objectName, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(objectName));
    return l;
}

BusyCursor::BusyCursor(Database& db, QWidget* parent) : db_(db), parent_(parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    started_.start();
    // this is passed as the untyped context that the static tick casts back.
    db_.setProgressHandler(&BusyCursor::tick, this);
}

BusyCursor::~BusyCursor()
{
    db_.setProgressHandler(nullptr, nullptr);
    delete dialog_;
    QApplication::restoreOverrideCursor();
}

int BusyCursor::tick(void* self)
{
    auto* b = static_cast<BusyCursor*>(self);
    const qint64 now = b->started_.elapsed();
    // Example: a call at 150 ms returns without painting; one at 230 ms paints and sets lastPaint_
    // to 230; 260 ms is skipped (30 < 50) and 280 ms paints.
    if (now < 200 || now - b->lastPaint_ < 50)
        return 0;
    b->lastPaint_ = now;
    if (!b->dialog_) {
        // A busy bar: the engine cannot tell how far it is.
        b->dialog_ = new QProgressDialog(QStringLiteral("正在统计，请稍候……"), QString(), 0, 0, b->parent_);
        b->dialog_->setObjectName(QStringLiteral("ReportProgress"));
        b->dialog_->setWindowModality(Qt::WindowModal);
        // The dialog offers no cancel button, and tick always returns 0.
        b->dialog_->setCancelButton(nullptr);
        b->dialog_->setMinimumDuration(0);
        b->dialog_->show();
    }
    // Paint only: no input reaches the program while the statement runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    return 0;
}

} // namespace ReportControls
