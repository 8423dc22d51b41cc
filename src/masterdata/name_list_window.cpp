/*
 * Builds the list window for one name kind on top of the shared master list window, and routes
 * every save, delete and state change through the NameListService it holds. The kind's descriptor
 * shapes the window options, the detail fields and the pop-up menu. The base window drives the
 * flow through the overrides here: showRow fills the fields from the selected row, and beginNew or
 * beginEdit prepare entry. fieldsRow then gathers the fields into a NameRow, and store shows any
 * refusal. beginEdit keeps the shown name in oldName_, which update compares with the new name, so
 * an edit must start through beginEdit.
 */
#include "bookkeeping/journal_window.h"
#include "masterdata/name_list_window.h"

#include "data/program_state.h"
#include "data/text_limits.h"
#include "ui/byte_limit.h"
#include "ui/form_fields.h"
#include "ui/message_service.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableView>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kRemarkTitle = QStringLiteral("备注");

} // namespace

// Static because it runs in the base-class initializer, before any member exists. Wizard mode
// overrides the descriptor: the window is renamed, loses navigator, edit, exit and title sorting,
// hides the pinyin column and drops the grid tooltip.
RecordWindowOptions NameListWindow::specFor(NameKind kind, Mode mode)
{
    const NameKindInfo& info = nameKindInfo(kind);
    RecordWindowOptions options;
    options.objectName = QLatin1String(info.windowClass);
    options.caption = info.caption;
    options.detailCaption = info.detailGroup;
    // An empty editCaption leaves the options' own edit caption in place.
    if (!info.editCaption.isEmpty())
        options.editCaption = info.editCaption;
    if (info.hasMonthLimit)
        options.moneyColumns = {QStringLiteral("月上限")};
    options.titleSort = info.titleSort;
    if (mode == Mode::Wizard) {
        options.objectName = QStringLiteral("NameList");
        options.hasNavigator = options.hasEdit = options.hasExit = options.titleSort = false;
        options.hiddenColumns << QStringLiteral("拼音码");
        options.gridToolTip.clear();
    }
    return options;
}

// buildFields comes before Ref and setState, so the fields that showRow and stateChanged touch
// already exist. Only the working form gets the pop-up menu.
NameListWindow::NameListWindow(AppContext& ctx, NameKind kind, Mode mode, QWidget* parent)
    : MasterListWindow(ctx, specFor(kind, mode), nameKindInfo(kind).list, parent), kind_(kind), mode_(mode),
      service_(*ctx.dm, kind)
{
    buildFields();
    if (mode_ == Mode::Working)
        buildMenu();
    Ref();
    setState(State::Browse);
}

void NameListWindow::buildFields()
{
    const NameKindInfo& info = service_.info();
    QGridLayout* grid = detailLayout();
    // A byte count of 0 sets no byte limit; the month-limit field uses it, because makeAmountField
    // shapes that field instead.
    auto line = [this](const char* name, int bytes) {
        auto* edit = new QLineEdit(detailGroup());
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(220);
        if (bytes > 0)
            limitBytes(edit, bytes);
        return edit;
    };
    // Each logical column takes two grid columns: for example, column 1 puts the label at grid
    // column 2 and the field at grid column 3.
    auto place = [grid, this](int row, int column, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, detailGroup());
        linkLabel(label, field);
        grid->addWidget(label, row, column * 2, Qt::AlignRight);
        grid->addWidget(field, row, column * 2 + 1);
    };

    name_ = line("EditName", kNameBytes);
    remark_ = line("EditRemark", kRemarkBytes);
    if (!info.isPerson) {
        place(0, 0, info.nameTitle + QStringLiteral("："), name_);
        place(1, 0, QStringLiteral("备        注："), remark_);
        if (info.hasMonthLimit) {
            limit_ = line("EditLimit", 0);
            makeAmountField(limit_);
            place(2, 0, QStringLiteral("月  上  限："), limit_);
        }
        // Grid column 2 is the first empty one here; stretching it keeps labels and fields at
        // their natural width on the left.
        grid->setColumnStretch(2, 1);
        return;
    }

    relation_ = line("EditRelation", kRelationBytes);
    // Read-only, because it only shows the stored text in browse state; the picker is what edits
    // the birthday.
    birthdayText_ = new QLineEdit(detailGroup());
    birthdayText_->setObjectName(QStringLiteral("EditBirthday"));
    birthdayText_->setReadOnly(true);

    // A picker that may also say "no birthday": its box unticked keeps the field empty.
    auto* picker = new QWidget(detailGroup());
    auto* pickerLayout = new QHBoxLayout(picker);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    hasBirthday_ = new QCheckBox(picker);
    hasBirthday_->setObjectName(QStringLiteral("CheckBirthday"));
    hasBirthday_->setToolTip(QStringLiteral("勾选后录入生日，不勾选则生日为空"));
    // 1980-01-01 is only a starting date. The picker stays disabled until the box is ticked, and
    // the toggled connection keeps the two in step.
    birthdayPicker_ = new QDateEdit(QDate(1980, 1, 1), picker);
    makeDateField(birthdayPicker_);
    birthdayPicker_->setObjectName(QStringLiteral("DateTimePicker1"));
    birthdayPicker_->setDisplayFormat(kDateFormat);
    birthdayPicker_->setCalendarPopup(true);
    birthdayPicker_->setEnabled(false);
    connect(hasBirthday_, &QCheckBox::toggled, birthdayPicker_, &QWidget::setEnabled);
    pickerLayout->addWidget(hasBirthday_);
    pickerLayout->addWidget(birthdayPicker_, 1);

    // Page 0 is the stored text and page 1 is the picker; stateChanged switches between them.
    birthday_ = new QStackedWidget(detailGroup());
    birthday_->addWidget(birthdayText_);
    birthday_->addWidget(picker);
    birthday_->setMinimumWidth(220);

    place(0, 0, QStringLiteral("姓名："), name_);
    place(0, 1, QStringLiteral("关系："), relation_);
    place(1, 0, QStringLiteral("生日："), birthday_);
    place(1, 1, QStringLiteral("备注："), remark_);
    // All three birthday widgets get the same field name, 生日.
    for (QWidget* part : {static_cast<QWidget*>(birthdayText_), static_cast<QWidget*>(hasBirthday_),
                          static_cast<QWidget*>(birthdayPicker_)})
        nameField(part, QStringLiteral("生日"));
    // Reading order: the first row, then the second.
    chainTabOrder({name_, relation_, birthdayText_, hasBirthday_, birthdayPicker_, remark_});
    // Grid column 4 is the first one past the two label/field pairs.
    grid->setColumnStretch(4, 1);
}

void NameListWindow::buildMenu()
{
    // Kinds without state (family members) get only pinyin and the journal, and a double-click
    // also opens the journal. Every other kind gets enable, disable, pinyin and use count.
    if (!service_.info().hasState) {
        addPopupItem("P1", QStringLiteral("修改拼音码 &P"), &NameListWindow::P1Click);
        addPopupItem("V1", QStringLiteral("查看流动记录 &V"), &NameListWindow::V1Click);
        connect(grid(), &QTableView::doubleClicked, this, &NameListWindow::V1Click);
        return;
    }
    addPopupItem("N1", QStringLiteral("启用 &S"), &NameListWindow::N1Click);
    addPopupItem("N2", QStringLiteral("停用 &E"), &NameListWindow::N2Click);
    popupMenu()->addSeparator();
    addPopupItem("P1", QStringLiteral("修改拼音码 &P"), &NameListWindow::P1Click);
    addPopupItem("A1", QStringLiteral("修改记账次数 &A"), &NameListWindow::A1Click);
}

void NameListWindow::afterRef()
{
    // Columns first fit their contents, then are raised to a minimum: the remark column to 200 and
    // any other to 100. For example, a 60-wide column becomes 100 and a 150-wide remark column
    // becomes 200.
    grid()->resizeColumnsToContents();
    for (int c = 0; c < model()->columnCount(); ++c)
        grid()->setColumnWidth(c, qMax(grid()->columnWidth(c), c == model()->columnOf(kRemarkTitle) ? 200 : 100));
}

void NameListWindow::showRow(int row)
{
    const NameKindInfo& info = service_.info();
    // A row below 0 means no current row, so every field is cleared.
    auto text = [this, row](const QString& title) { return row < 0 ? QString() : model()->value(row, title).toString(); };
    name_->setText(text(info.nameTitle));
    remark_->setText(text(kRemarkTitle));
    if (limit_)
        limit_->setText(row < 0 ? QString() : Money::fromCents(model()->value(row, QStringLiteral("月上限")).toLongLong()).toPlain());
    // relation_ exists only for family members. The birthday is shown here as its stored text; the
    // picker is loaded only in beginEdit.
    if (relation_) {
        relation_->setText(text(QStringLiteral("关系")));
        birthdayText_->setText(text(QStringLiteral("生日")));
    }
}

void NameListWindow::stateChanged(State s)
{
    // Browse shows the stored text; any other state shows the picker.
    if (birthday_)
        birthday_->setCurrentIndex(s == State::Browse ? 0 : 1);
}

void NameListWindow::beginNew()
{
    // Fields that this kind lacks are null and are skipped.
    for (QLineEdit* e : {name_, remark_, limit_, relation_, birthdayText_})
        if (e)
            e->clear();
    // Unticked, so a new member starts with no birthday.
    if (hasBirthday_)
        hasBirthday_->setChecked(false);
    name_->setFocus();
}

bool NameListWindow::beginEdit()
{
    // No name in the fields means no row is shown, so the edit is refused.
    if (name_->text().isEmpty())
        return false;
    oldName_ = name_->text();
    if (hasBirthday_) {
        // The picker starts from the stored birthday; none stays none.
        const QDate stored = QDate::fromString(birthdayText_->text(), kDateFormat);
        hasBirthday_->setChecked(stored.isValid());
        if (stored.isValid())
            birthdayPicker_->setDate(stored);
    }
    name_->setFocus();
    name_->selectAll();
    return true;
}

std::optional<NameRow> NameListWindow::fieldsRow()
{
    // The name goes in untrimmed; the service trims it.
    NameRow row;
    row.name = name_->text();
    row.remark = remark_->text();
    // An empty name is refused first, by the service.
    if (limit_ && !row.name.isEmpty() && !limit_->text().isEmpty()) {
        const std::optional<Money> limit = Money::parse(limit_->text(), false);
        if (!limit) {
            messages().show(this, moneyFormatError(QStringLiteral("月上限"), limit_->text()));
            limit_->setFocus();
            return std::nullopt;
        }
        row.monthLimit = *limit;
    }
    if (relation_) {
        row.relation = relation_->text();
        // An unticked box stores the birthday as an empty string.
        row.birthday = hasBirthday_->isChecked() ? birthdayPicker_->date().toString(kDateFormat) : QString();
    }
    return row;
}

bool NameListWindow::store(const std::function<std::optional<Refusal>()>& save)
{
    // save returns nullopt on success. A refusal is shown and focus goes back to the name field.
    const std::optional<Refusal> refused = save();
    if (!refused)
        return true;
    messages().show(this, refused->message);
    name_->setFocus();
    return false;
}

bool NameListWindow::saveNew()
{
    const std::optional<NameRow> row = fieldsRow();
    if (!row || !store([&] { return service_.add(*row); }))
        return false;
    // lastInsertId is read right after add, so the new row can be selected.
    relist(ctx_.db->lastInsertId());
    return true;
}

bool NameListWindow::saveEdit()
{
    std::optional<NameRow> row = fieldsRow();
    if (!row)
        return false;
    // The id comes from the current row, not from the fields.
    row->id = currentId();
    if (!store([&] { return service_.update(oldName_, *row); }))
        return false;
    // Passing currentRow keeps the selection at the same position after the list is reloaded.
    relist(row->id, currentRow());
    return true;
}

bool NameListWindow::canDelete()
{
    // A delete needs a current row that has a name shown.
    if (currentRow() < 0 || name_->text().isEmpty())
        return false;
    askWithUses();
    return true;
}

QString NameListWindow::deleteQuestion()
{
    // The budgets of a category or member go with it; say so before they do.
    qint64 budgets = 0;
    // budgets starts at 0, so when the count does not complete, the generic question is asked.
    guarded([&] { budgets = service_.budgetCount(name_->text()); });
    if (budgets == 0)
        return RecordWindow::deleteQuestion();
    // For example, a name 餐饮 with 3 budgets reads "“餐饮”设有 3 条预算，将一并删除。"
    return QStringLiteral("确认要删除吗？该删除将不可恢复！\n“%1”设有 %2 条预算，将一并删除。").arg(name_->text()).arg(budgets);
}

void NameListWindow::deleteCurrent()
{
    // The row position is taken before the delete, so the list can be reopened near it with id 0.
    const int row = currentRow();
    service_.remove(currentId());
    relist(0, row);
}

void NameListWindow::storeState(qint64 id, const QString& word)
{
    // The base window supplies the state word; the service writes it for the row id.
    service_.setState(id, word);
}

// The A1 item is only added for kinds with state; this check also covers calls to the public slot
// from elsewhere.
void NameListWindow::A1Click()
{
    // Family members keep no use count.
    if (service_.info().hasState)
        editUseCount();
}

void NameListWindow::V1Click()
{
    // Nothing opens unless a row with a name is selected.
    if (!onNamedRow())
        return;
    // The journal belongs to this window and closes with it.
    JournalWindow::reopen(journal_, ctx_, this)->showMember(name_->text());
    // journal_ is a QPointer, so it reads null once that window has been destroyed.
    journal_->show();
}
