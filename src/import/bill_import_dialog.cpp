/*
 * Lets the user open a bank or payment-app bill, pick its encoding, title line and the column of
 * each role, preview the classified rows and import them. reread() reads the file on a worker
 * thread; the title spin's handler refills the column boxes from a remembered or preset mapping,
 * and remap() builds sheet_ with readBill and has the service classify it. Account, member, rule
 * and category changes only reclassify sheet_. updating_ silences handlers while another sets
 * widgets, and busy_ holds the dialog open during a read or an import.
 */
#include "import/bill_import_dialog.h"

#include "data/data_services.h"
#include "data/database.h"
#include "data/program_state.h"
#include "import/bill_preview_widget.h"
#include "ui/action_guard.h"
#include "ui/app_context.h"
#include "ui/dialog_buttons.h"
#include "ui/export_file.h"
#include "ui/message_service.h"
#include "data/common_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("账单导入");
const QString kNone = QStringLiteral("（无）");

} // namespace

// Without caller settings the dialog owns its own, so settings_ is never null; rules_ is a working
// copy saved back through setRules().
BillImportDialog::BillImportDialog(AppContext& ctx, QWidget* parent, BillSettings* settings)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx), service_(*ctx.dm, ctx.folder),
      ownSettings_(settings ? nullptr : std::make_unique<BillSettings>()), settings_(settings ? settings : ownSettings_.get())
{
    setObjectName(QStringLiteral("BillImportDialog"));
    setWindowTitle(kCaption);
    rules_ = settings_->rules();
    auto* layout = new QVBoxLayout(this);

    // The file: its encoding and its line of titles.
    auto* fileGroup = new QGroupBox(QStringLiteral("账单文件"), this);
    auto* fileRow = new QHBoxLayout(fileGroup);
    fileLabel_ = new QLabel(QStringLiteral("请打开银行或支付软件导出的账单（CSV、Excel）"), fileGroup);
    fileLabel_->setObjectName(QStringLiteral("LabFile"));
    fileRow->addWidget(fileLabel_, 1);
    fileRow->addWidget(new QLabel(QStringLiteral("编码："), fileGroup));
    encoding_ = new QComboBox(fileGroup);
    encoding_->setObjectName(QStringLiteral("CbEncoding"));
    // Grows with "自动（GB18030）" once a file is read.
    encoding_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Item 0 carries no data, which reread() turns into automatic detection; every later item
    // carries its BillEncoding as an int.
    encoding_->addItem(QStringLiteral("自动"));
    for (BillEncoding e : BillFile::kBillEncodings)
        encoding_->addItem(BillFile::encodingName(e), int(e));
    fileRow->addWidget(encoding_);
    fileRow->addWidget(new QLabel(QStringLiteral("标题行："), fileGroup));
    titleLine_ = new QSpinBox(fileGroup);
    titleLine_->setObjectName(QStringLiteral("SpinTitleLine"));
    titleLine_->setRange(1, 1);
    fileRow->addWidget(titleLine_);
    auto* open = new QPushButton(QStringLiteral("打开"), fileGroup);
    open->setObjectName(QStringLiteral("ButOpen"));
    open->setAutoDefault(false);
    fileRow->addWidget(open);
    layout->addWidget(fileGroup);

    // The columns.
    auto* mapGroup = new QGroupBox(QStringLiteral("列对应"), this);
    auto* mapGrid = new QGridLayout(mapGroup);
    int i = 0;
    for (const BillRoleInfo& info : billRoles()) {
        auto* box = new QComboBox(mapGroup);
        box->setObjectName(QStringLiteral("CbRole%1").arg(int(info.role)));
        box->setMinimumContentsLength(8);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        roleBoxes_[info.role] = box;
        auto* label = new QLabel(info.caption + QStringLiteral("："), mapGroup);
        label->setBuddy(box);
        // Four label-and-box pairs per grid row: role i sits in row i / 4, columns 2·(i % 4) and
        // the next, so the fifth role lands in row 1, columns 0 and 1.
        mapGrid->addWidget(label, i / 4, (i % 4) * 2);
        mapGrid->addWidget(box, i / 4, (i % 4) * 2 + 1);
        connect(box, &QComboBox::currentIndexChanged, this, [this] { remap(); });
        ++i;
    }
    flipSign_ = new QCheckBox(QStringLiteral("金额正负取反（信用卡账单：正数为消费）"), mapGroup);
    flipSign_->setObjectName(QStringLiteral("ChkFlipSign"));
    flipSign_->setToolTip(QStringLiteral("信用卡账单中消费为正数、还款为负数；勾选后正数记为支出，负数记为收入。按表头记住。"));
    connect(flipSign_, &QCheckBox::toggled, this, [this] { remap(); });
    // clicked is emitted only by the user's own click, never by setChecked(), so flipChosen_ marks
    // a choice that automatic suggestions must leave alone.
    connect(flipSign_, &QCheckBox::clicked, this, [this] { flipChosen_ = true; });
    source_ = new QLabel(mapGroup);
    source_->setObjectName(QStringLiteral("LabSource"));
    mapGrid->addWidget(source_, i / 4, (i % 4) * 2, 1, 2);
    ++i;
    mapGrid->addWidget(flipSign_, i / 4, (i % 4) * 2, 1, 2);
    layout->addWidget(mapGroup);

    // Where the rows go.
    auto* toGroup = new QGroupBox(QStringLiteral("导入到"), this);
    auto* toRow = new QHBoxLayout(toGroup);
    auto* accountLabel = new QLabel(QStringLiteral("账户名称："), toGroup);
    account_ = new QComboBox(toGroup);
    account_->setObjectName(QStringLiteral("CbAccount"));
    account_->setEditable(true);
    account_->addItems(ctx.dm->pickList(PickList::Account));
    account_->setCurrentText(ctx.state->DefaultAccount);
    accountLabel->setBuddy(account_);
    auto* memberLabel = new QLabel(QStringLiteral("家庭成员："), toGroup);
    member_ = new QComboBox(toGroup);
    member_->setObjectName(QStringLiteral("CbMember"));
    member_->setEditable(true);
    member_->addItems(ctx.dm->pickList(PickList::Family));
    member_->setCurrentText(ctx.state->DefaultFamilyMember);
    memberLabel->setBuddy(member_);
    auto* rules = new QPushButton(QStringLiteral("类别规则…"), toGroup);
    rules->setObjectName(QStringLiteral("ButRules"));
    rules->setAutoDefault(false);
    toRow->addWidget(accountLabel);
    toRow->addWidget(account_, 1);
    toRow->addWidget(memberLabel);
    toRow->addWidget(member_, 1);
    toRow->addWidget(rules);
    layout->addWidget(toGroup);

    // The preview and the file as read.
    tabs_ = new QTabWidget(this);
    grid_ = new QTableView(tabs_);
    grid_->setObjectName(QStringLiteral("GridBill"));
    // The model reads sheet_ in place; its callbacks reclassify after an edit, list the book's
    // categories of a kind, and remember a category picked for a bill category.
    model_ = new BillRowsModel(
        sheet_, [this] { reclassify(); },
        [this](EntryKind kind) { return ctx_.dm->pickList(*entryKindInfo(kind).field(EntryRole::Category)->names); },
        [this](EntryKind kind, const QString& billCategory, const QString& category) {
            mapCategory(kind, billCategory, category);
        },
        grid_);
    grid_->setModel(model_);
    grid_->setItemDelegate(new BillChoiceDelegate(grid_));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->horizontalHeader()->setStretchLastSection(true);
    tabs_->addTab(grid_, QStringLiteral("导入预览"));
    raw_ = new QTableView(tabs_);
    raw_->setObjectName(QStringLiteral("GridLines"));
    rawModel_ = new BillLinesModel(raw_);
    raw_->setModel(rawModel_);
    raw_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    raw_->verticalHeader()->setDefaultSectionSize(22);
    tabs_->addTab(raw_, QStringLiteral("原始数据"));
    layout->addWidget(tabs_, 1);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("LabSummary"));
    const DialogButtons buttons = addDialogButtons(this, {QStringLiteral("导入"), "ButImport", "ButExit"}, [this] { importRows(); });
    import_ = buttons.action;
    // Stays disabled until showSheet() finds rows to import or rows in error.
    import_->setEnabled(false);
    buttons.row->insertWidget(0, summary_, 1);
    layout->addLayout(buttons.row);

    connect(open, &QPushButton::clicked, this, [this] { chooseFile(); });
    connect(encoding_, &QComboBox::currentIndexChanged, this, [this] { reread(); });
    connect(titleLine_, &QSpinBox::valueChanged, this, [this] {
        if (updating_)
            return;
        // With updating_ set, each box's index change and the account and member text changes
        // return at once, so the rows are not read once per box.
        updating_ = true;
        const int line = titleLine_->value() - 1;
        // value() yields an empty list beyond the read lines; every box then offers only （无）.
        const QStringList titles = lines_.lines.value(line);
        const std::optional<BillMapping> remembered = settings_->mapping(titles);
        const BillMapping m = remembered.value_or(presetMapping(titles));
        // A remembered mapping fixes the sign as stored; only a preset one leaves it to
        // suggestFlipSign().
        flipChosen_ = remembered.has_value();
        flipSign_->setChecked(m.flipSign);
        for (auto& [role, box] : roleBoxes_) {
            box->clear();
            box->addItem(kNone, -1);
            for (int c = 0; c < titles.size(); ++c)
                box->addItem(titles[c].isEmpty() ? QStringLiteral("第%1列").arg(c + 1) : titles[c], c);
            // Column -1 (none) becomes item 0, and column c becomes item c + 1.
            box->setCurrentIndex(m.column(role) + 1);
        }
        // The account and member last chosen for this layout.
        if (const auto target = settings_->target(titles)) {
            account_->setCurrentText(target->account);
            member_->setCurrentText(target->member);
        }
        rawModel_->setTitleLine(line);
        suggestFlipSign();
        updating_ = false;
        // The toggled signal from suggestFlipSign() was swallowed by updating_, so this one
        // remap() picks up the box's state.
        remap();
    });
    connect(account_, &QComboBox::currentTextChanged, this, [this] {
        // If the new account changes the suggested sign and the user chose none, setting the box
        // fires toggled, whose remap() reads and classifies the rows anew; reclassifying too would
        // repeat the work.
        if (!flipChosen_ && !updating_ && flipSign_->isChecked() != suggestedFlip()) {
            suggestFlipSign();   // reads the rows again
            return;
        }
        reclassify();
    });
    connect(member_, &QComboBox::currentTextChanged, this, [this] { reclassify(); });
    connect(rules, &QPushButton::clicked, this, [this] { editRules(); });
    resize(980, 640);
}

BillImportDialog::~BillImportDialog()
{
    // The preview's model reads sheet_, which goes before QDialog hides the
    // children: an editor still open would commit into it.  The view and its
    // model go first.
    delete grid_;
}

const BillSheet& BillImportDialog::sheet() const { return sheet_; }

void BillImportDialog::reject()
{
    // Work in progress holds this dialog: it closes when the work is done.
    if (!busy_)
        QDialog::reject();
}

BillOptions BillImportDialog::options() const
{
    return {account_->currentText(), member_->currentText(), ctx_.state->DefaultIncomeCategory,
            ctx_.state->DefaultExpenseCategory, rules_};
}

// A credit-card layout of the title line or a credit-card account suggests flipping.
bool BillImportDialog::suggestedFlip() const
{
    return creditCardLayout(lines_.lines.value(titleLine_->value() - 1)) || service_.isCreditCard(account_->currentText());
}

void BillImportDialog::suggestFlipSign()
{
    if (!flipChosen_)
        flipSign_->setChecked(suggestedFlip());
}

void BillImportDialog::chooseFile()
{
    const QString file = ctx_.messages->openFile(this, QStringLiteral("打开"), kBillFileFilter, ExportFile::startFolder(ExportFile::kImportFolder));
    if (file.isEmpty())
        return;
    ExportFile::rememberFolder(ExportFile::kImportFolder, file);
    openFile(file);
}

bool BillImportDialog::openFile(const QString& path)
{
    path_ = path;
    // A new file starts with automatic detection; updating_ keeps that index change from reading
    // on its own, and the explicit reread() also covers a combo already at item 0, which emits
    // nothing.
    updating_ = true;
    encoding_->setCurrentIndex(0);
    updating_ = false;
    reread();
    return lines_.ok();
}

void BillImportDialog::reread()
{
    if (updating_ || path_.isEmpty())
        return;
    // A large bill takes a moment: it is read on a thread of its own while
    // this dialog keeps drawing.
    const QVariant chosen = encoding_->currentData();
    const std::optional<BillEncoding> encoding =
        chosen.isValid() ? std::optional<BillEncoding>(BillEncoding(chosen.toInt())) : std::nullopt;
    // busy_ makes reject() ignore Escape and the close button while the worker runs.
    busy_ = true;
    BillLines read;
    {
        // No cancel text means no cancel button; the 0 to 0 range shows a busy indicator, and only
        // if the read lasts past 300 ms.
        QProgressDialog progress(QStringLiteral("正在读取账单文件，请稍候……"), QString(), 0, 0, this);
        progress.setObjectName(QStringLiteral("BillProgress"));
        progress.setWindowTitle(kCaption);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        const QString path = path_;
        // The worker writes into the local read by reference and copies the path and encoding,
        // touching no widget off the GUI thread.
        std::unique_ptr<QThread> worker(QThread::create([&read, path, encoding] { read = BillFile::read(path, encoding); }));
        QEventLoop wait;
        connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
        worker->start();
        // Excluding user input keeps the dialog painting while clicks and keys wait, so nothing
        // starts another read or changes the mapping meanwhile.
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        // finished is emitted just before the thread ends; wait() ensures it has ended before the
        // unique_ptr destroys the QThread.
        worker->wait();
    }
    busy_ = false;
    lines_ = std::move(read);
    if (!lines_.ok()) {
        fileLabel_->setText(QFileInfo(path_).fileName());
        // A failed read clears the sheet and both views, so nothing of the previous file can be
        // imported.
        sheet_ = BillSheet();
        model_->reset();
        rawModel_->setLines({}, -1);
        showSheet();
        ctx_.messages->warning(this, kCaption, lines_.error);
        return;
    }
    fileLabel_->setText(QFileInfo(path_).fileName());
    if (lines_.isText) {
        // The detected encoding is shown in the automatic item's text.
        updating_ = true;
        encoding_->setItemText(0, QStringLiteral("自动（%1）").arg(BillFile::encodingName(lines_.encoding)));
        updating_ = false;
    }
    // A spreadsheet is read by its own format, so the encoding box is disabled for it.
    encoding_->setEnabled(lines_.isText);
    const int title = BillFile::findTitleLine(lines_.lines);
    rawModel_->setLines(lines_.lines, title);
    titleLine_->setRange(1, std::max(1, int(lines_.lines.size())));
    // Setting the spin fills the column boxes and reads the rows.
    const int wanted = (title < 0 ? 0 : title) + 1;
    // setValue() with the current value emits nothing, so the signal is emitted by hand: the boxes
    // must be refilled for the new file's titles even when its title line matches the old one.
    if (titleLine_->value() == wanted)
        emit titleLine_->valueChanged(wanted);
    else
        titleLine_->setValue(wanted);
    if (title < 0)
        ctx_.messages->warning(this, kCaption, QStringLiteral("没有找到标题行（应有日期或时间的一列和金额的一列），请指定标题行和各列！"));
}

void BillImportDialog::remap()
{
    if (updating_ || !lines_.ok() || lines_.lines.isEmpty())
        return;
    BillMapping m;
    // -1 stands for （无）; a box with no items gives an invalid QVariant, which also maps to -1.
    for (const auto& [role, box] : roleBoxes_)
        m.set(role, box->currentData().isValid() ? box->currentData().toInt() : -1);
    m.flipSign = flipSign_->isChecked();
    const int line = titleLine_->value() - 1;
    // sheet_ is rebuilt whole from the lines, the title line and the mapping, which drops any
    // edits the preview made to the old rows.
    sheet_ = readBill(lines_.lines, line, m, billSource(lines_.lines, line, path_));
    sheet_.sourceName = billSourceName(lines_.lines, line, path_);
    source_->setText(QStringLiteral("来源：") + sheet_.sourceName);
    classifyRows();
    model_->reset();
    showSheet();
}

void BillImportDialog::classifyRows()
{
    // On a DbError every row is excluded, so nothing can be imported.
    try {
        service_.classify(sheet_, options());
    } catch (const DbError& e) {
        // The file could not take the table of remembered imports (read-only).
        for (BillRow& r : sheet_.rows)
            r.include = false;
        ctx_.messages->error(this, kCaption, e.message());
    }
}

void BillImportDialog::reclassify()
{
    // Skipped while a handler sets widgets or while sheet_ has no title line.
    if (updating_ || sheet_.titleLine < 0)
        return;
    classifyRows();
    model_->refresh();
    showSheet();
}

void BillImportDialog::showSheet()
{
    int skipped = 0, errors = 0, shown = 0;
    for (const BillRow& r : sheet_.rows) {
        // Non-record lines stay out of every count; excluded rows count as skipped and included
        // rows in error as errors.
        if (r.state == BillRowState::NotARecord)
            continue;
        ++shown;
        errors += r.include && r.state == BillRowState::Error ? 1 : 0;
        skipped += r.include ? 0 : 1;
    }
    const int count = sheet_.importCount();
    QStringList created;
    for (const auto& [kind, name] : sheet_.newCategories())
        created << name;
    summary_->setText(QStringLiteral("共 %1 行：导入 %2 条，跳过 %3 条%4%5")
                          .arg(shown)
                          .arg(count)
                          .arg(skipped)
                          .arg(errors ? QStringLiteral("，%1 行有错误").arg(errors) : QString())
                          .arg(created.isEmpty() ? QString()
                                                 : QStringLiteral("；将新建类别：%1（可在“类别”列改为已有类别）").arg(created.join(u'、'))));
    summary_->setToolTip(summary_->text());
    // Included rows in error also enable the button, so pressing it reaches service_.check(),
    // whose refusal tells the user what is wrong.
    import_->setEnabled(count > 0 || errors > 0);
    grid_->resizeColumnsToContents();
    if (grid_->columnWidth(BillRowsModel::State) > 220)
        grid_->setColumnWidth(BillRowsModel::State, 220);
}

void BillImportDialog::editRules()
{
    BillRulesDialog dialog(rules_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    rules_ = dialog.rules();
    settings_->setRules(rules_);
    reclassify();
}

void BillImportDialog::mapCategory(EntryKind kind, const QString& billCategory, const QString& category)
{
    // Remembered as a rule, ahead of the others, so later bills map it too.
    const QString& kindWord = entryKindWord(kind);
    // Earlier category rules for the same bill category and kind are removed, leaving one rule per
    // pair so the new choice is not shadowed.
    std::erase_if(rules_, [&](const BillRule& r) {
        return r.field == kBillRuleCategory && r.text == billCategory && r.kind == kindWord;
    });
    rules_.insert(rules_.begin(), BillRule{billCategory, category, kindWord, kBillRuleCategory});
    settings_->setRules(rules_);
    reclassify();
}

void BillImportDialog::importRows()
{
    if (!import_->isEnabled())
        return;
    if (auto refusal = service_.check(sheet_)) {
        ctx_.messages->warning(this, kCaption, refusal->message);
        return;
    }
    // busy_ keeps the dialog from closing while the import runs in this call.
    busy_ = true;
    QProgressDialog progress(QStringLiteral("正在导入账单，请稍候……"), QStringLiteral("取消"), 0, 0, this);
    progress.setObjectName(QStringLiteral("BillProgress"));
    progress.setWindowTitle(kCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // Neither reset nor close at the maximum: the callback may report done equal to total before
    // the service returns, and the dialog must stay until then.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const BillImportService::Result result = service_.import(sheet_, [&progress](qint64 done, qint64 total) {
        // QProgressDialog takes int, so larger counts are clamped; a total of 0 keeps the busy
        // indicator.
        progress.setMaximum(int(qMin<qint64>(total, INT_MAX)));
        progress.setValue(int(qMin<qint64>(done, INT_MAX)));
        // processEvents() lets Cancel be pressed; returning false asks the service to stop.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    busy_ = false;
    if (result.written.cancelled) {
        ctx_.messages->show(this, importCancelledMessage());
        return;
    }
    if (result.written.refusal) {
        ctx_.messages->warning(this, kCaption, result.written.refusal->message);
        return;
    }
    // Only a completed import reaches here; the mapping with its sign choice, and the account and
    // member, are remembered under these titles for the next bill with the same layout.
    settings_->setMapping(sheet_.titles, sheet_.mapping);
    settings_->setTarget(sheet_.titles, {account_->currentText().trimmed(), member_->currentText().trimmed()});
    ctx_.messages->show(this, importSuccessMessage(result.written));
    accept();
}

// Asks the service for the last bill import, confirms it with the user, then undoes it under
// guardAction and reports the records removed or the service's refusal.
void undoLastBillImport(AppContext& ctx, QWidget* parent)
{
    const QString caption = QStringLiteral("撤销上次导入");
    BillImportService service(*ctx.dm, ctx.folder);
    const std::optional<BillImportService::LastImport> last = service.lastImport();
    if (!last) {
        ctx.messages->show(parent, kBillNothingToUndo);
        return;
    }
    if (!ctx.messages->question(parent, caption,
                                QStringLiteral("确认要撤销 %1 的账单导入吗？\n将删除该次导入的 %2 条记录，并恢复账户余额。")
                                    .arg(last->when)
                                    .arg(last->count),
                                false))
        return;
    int removed = 0;
    std::optional<Refusal> refusal;
    // Run again when it collided with another program's action on a server book.
    if (!guardAction(*ctx.messages, parent, [&] { refusal = service.undoLast(&removed); }, caption))
        return;
    if (refusal) {
        ctx.messages->warning(parent, caption, refusal->message);
        return;
    }
    ctx.messages->show(parent, QStringLiteral("已撤销上次导入，删除了 %1 条记录。").arg(removed));
}
