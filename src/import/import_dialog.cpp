/*
 * Builds the import dialog for one kind of booking from its ImportKindInfo row and runs it. 打开
 * picks a file, and openFile reads Sheet1 on a worker thread while a local event loop keeps the
 * window drawing. The table it reads goes into SheetTableModel, which the read-only grid shows. 导入
 * is enabled only when that table has rows. importRows then runs ImportService::check and, when
 * that passes, ImportService::write, with one progress window whose cancel button stops either
 * step. busy_ is set around both steps and makes reject() ignore closing until they end; the
 * dialog accepts only after a successful write.
 */
#include "import/import_dialog.h"

#include "data/data_services.h"
#include "import/spreadsheet_reader.h"
#include "ui/app_context.h"
#include "ui/dialog_buttons.h"
#include "ui/export_file.h"
#include "ui/message_service.h"
#include "data/common_messages.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

// The worksheet as read, shown as it is: every cell its text.
class SheetTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    const SheetTable& sheet() const { return sheet_; }
    void setSheet(SheetTable sheet)
    {
        // The reset around the swap makes an attached view ask for the counts again; without it
        // the grid would index the old table's sizes.
        beginResetModel();
        sheet_ = std::move(sheet);
        endResetModel();
    }

    // A flat table: only the invisible root has children, so any index with a valid parent reports
    // none.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(sheet_.rows.size()); }
    // The width comes from the titles, not from the longest row; cells past a short row's end come
    // back empty from SheetTable::cell.
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(sheet_.titles.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // SheetTable::cell returns an empty string for any position outside the read cells.
        return sheet_.cell(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + sheet_.titleRow + 2;   // the spreadsheet's own row numbers
        // QStringList::value gives an empty string for a section past the titles.
        return sheet_.titles.value(section);
    }

private:
    SheetTable sheet_;
};

// With no parent given, the dialog is placed under ctx.shellWidget().
ImportDialog::ImportDialog(AppContext& ctx, const ImportKindInfo& kind, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx), kind_(kind), service_(*ctx.dm, ctx.folder)
{
    setObjectName(QLatin1String(kind.dialogClass));
    setWindowTitle(kind.caption);

    auto* layout = new QVBoxLayout(this);

    auto* openGroup = new QGroupBox(QStringLiteral("打开EXCEL文件"), this);
    openGroup->setObjectName(QStringLiteral("GroupBox1"));
    auto* openRow = new QHBoxLayout(openGroup);
    auto* instruction = new QLabel(kind.instruction, openGroup);
    instruction->setObjectName(QStringLiteral("Label1"));
    instruction->setWordWrap(true);
    openRow->addWidget(instruction, 1);
    auto* open = new QPushButton(QStringLiteral("打开"), openGroup);
    open->setObjectName(QStringLiteral("ButOpen"));
    // Not auto-default, so Enter does not press 打开 just because it has focus.
    open->setAutoDefault(false);
    openRow->addWidget(open);
    layout->addWidget(openGroup);

    dataGroup_ = new QGroupBox(QStringLiteral("EXCEL数据"), this);
    dataGroup_->setObjectName(QStringLiteral("GroupBox2"));
    auto* dataLayout = new QVBoxLayout(dataGroup_);
    grid_ = new QTableView(dataGroup_);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    model_ = new SheetTableModel(grid_);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    dataLayout->addWidget(grid_);
    layout->addWidget(dataGroup_, 1);

    // buttons.action is the 导入 button, wired to importRows; it stays disabled until a sheet with
    // rows is read.
    const DialogButtons buttons = addDialogButtons(this, {QStringLiteral("导入"), "ButImport", "ButExit"}, [this] { importRows(); });
    import_ = buttons.action;
    import_->setEnabled(false);
    layout->addLayout(buttons.row);

    connect(open, &QPushButton::clicked, this, [this] { chooseFile(); });
    resize(760, 520);
}

ImportDialog::~ImportDialog() = default;

const SheetTable& ImportDialog::sheet() const { return model_->sheet(); }

void ImportDialog::reject()
{
    // Work in progress holds this dialog: it closes when the work is done.
    if (!busy_)
        QDialog::reject();
}

std::unique_ptr<QProgressDialog> ImportDialog::progressWindow(const QString& text, bool cancellable)
{
    // An empty cancel text gives a window with no cancel button. The range 0..0 shows a busy bar
    // until a report sets a maximum. The window appears only after 300 ms of work, and it neither
    // resets nor closes on reaching its maximum, so the check's final report leaves it open for
    // the write.
    auto progress = std::make_unique<QProgressDialog>(text, cancellable ? QStringLiteral("取消") : QString(), 0, 0, this);
    progress->setObjectName(QStringLiteral("ImportProgress"));
    progress->setWindowTitle(kind_.caption);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    return progress;
}

void ImportDialog::chooseFile()
{
    const QString file = ctx_.messages->openFile(this, QStringLiteral("打开"), kImportFileFilter, ExportFile::startFolder(ExportFile::kImportFolder));
    if (file.isEmpty())
        return;
    ExportFile::rememberFolder(ExportFile::kImportFolder, file);
    openFile(file);
}

bool ImportDialog::openFile(const QString& path)
{
    // A large file takes seconds to read: the reading runs on a thread of
    // its own while this dialog keeps drawing.
    busy_ = true;
    // Only the worker writes read, and this thread reads it only after worker->wait(), so the
    // reference capture never races.
    SheetReadResult read;
    {
        auto progress = progressWindow(QStringLiteral("正在读取Excel文件，请稍候……"), false);
        // path is captured by copy, read by reference; the QThread is deleted at the end of the
        // block, after it has finished.
        std::unique_ptr<QThread> worker(QThread::create([&read, path] { read = SpreadsheetReader::readSheet1(path); }));
        QEventLoop wait;
        connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
        worker->start();
        // Paints and timers are handled, but clicks and keys are not, so nothing can start a
        // second read meanwhile.
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        // The loop quits on finished, and wait() then makes sure the thread has fully ended before
        // read is used or the QThread is destroyed.
        worker->wait();
    }
    busy_ = false;

    // A failed read clears the grid and disables 导入, so an earlier sheet cannot be imported under
    // a new file's error.
    if (!read.ok()) {
        model_->setSheet({});
        dataGroup_->setTitle(QStringLiteral("EXCEL数据"));
        import_->setEnabled(false);
        ctx_.messages->warning(this, kind_.caption, read.error);
        return false;
    }
    // The row count is taken before the table is moved into the model.
    const qsizetype rows = read.table.rows.size();
    model_->setSheet(std::move(read.table));
    for (int c = 0; c < model_->columnCount(); ++c)
        grid_->setColumnWidth(c, c == 5 ? kind_.lastColumnWidth : 100);
    dataGroup_->setTitle(QStringLiteral("EXCEL数据  共有 %1 条数据").arg(rows));
    import_->setEnabled(rows > 0);
    return true;
}

void ImportDialog::importRows()
{
    // Returns at once when no sheet with rows is loaded.
    if (!import_->isEnabled())
        return;
    busy_ = true;
    auto progress = progressWindow(QStringLiteral("正在检查数据，请稍候……"), true);
    // QProgressDialog takes int, so both counts are clamped to INT_MAX. Processing events lets the
    // window paint and register a cancel click, and returning false is what tells the service to
    // stop.
    auto report = [&progress](qint64 done, qint64 total) {
        progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
        progress->setValue(int(qMin<qint64>(done, INT_MAX)));
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    };
    const ImportService::Checked checked = service_.check(kind_, model_->sheet(), report);
    ImportService::Written written;
    if (checked.ok()) {
        progress->setLabelText(QStringLiteral("正在导入数据，请稍候……"));
        // The write runs only after a clean check; otherwise written stays default-constructed,
        // with no refusal and no cancel.
        written = service_.write(checked.records, report);
    }
    // The progress window is closed before any message box opens.
    progress.reset();
    busy_ = false;

    // A cancel in either step is reported before any refusal; a check refusal shows as a warning,
    // a write refusal as an error.
    if (checked.cancelled || written.cancelled) {
        ctx_.messages->show(this, importCancelledMessage());
        return;
    }
    if (checked.refusal) {
        ctx_.messages->warning(this, kind_.caption, checked.refusal->message);
        return;
    }
    if (written.refusal) {
        ctx_.messages->error(this, kind_.caption, written.refusal->message);
        return;
    }
    ctx_.messages->show(this, importSuccessMessage(written));
    // Only a successful write closes the dialog; after any other outcome it stays open for another
    // try.
    accept();
}
