/*
 * Builds a filter panel from a list descriptor and reads it back as filter values. The constructor
 * lays out a date range, one check box and combo box per name filter, a remark field and,
 * depending on the descriptor, a sort choice, and wires each input so that editing it ticks its
 * check box. values() and applySort() then turn the ticked conditions and the sort boxes into a
 * ListFilterValues. preset() and nameIndex() let callers tick a name box by column. The widget
 * keeps a reference to the descriptor, so the descriptor must outlive it.
 */
#include "reports/list_filter_widget.h"

#include "data/text_limits.h"

#include "ui/byte_limit.h"
#include "ui/pick_boxes.h"
#include "ui/form_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QDateEdit* datePicker(QWidget* parent, const char* name, QDate date)
{
    // The starting date is passed straight to the editor, so the range opens as one month before
    // today through today.
    auto* e = new QDateEdit(date, parent);
    makeDateField(e);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
}

} // namespace

ListFilterWidget::ListFilterWidget(const ListDescriptor& d, PickBoxes* boxes, QDate today, QWidget* parent)
    : QWidget(parent), d_(d)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("查询条件"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    row->addWidget(group, 1);

    dateCheck_ = new QCheckBox(d.dateCaption, group);
    dateCheck_->setObjectName(QStringLiteral("CheckBox1"));
    dateCheck_->setChecked(d.dateTicked);
    from_ = datePicker(group, "DateTimePicker1", today.addMonths(-1));
    to_ = datePicker(group, "DateTimePicker2", today);
    auto* dates = new QHBoxLayout;
    dates->addWidget(from_);
    dates->addWidget(new QLabel(QStringLiteral("至："), group));
    dates->addWidget(to_);
    grid->addWidget(dateCheck_, 0, 0);
    grid->addLayout(dates, 0, 1, 1, 3);
    for (QDateEdit* e : {from_, to_})
        connect(e, &QDateEdit::dateChanged, dateCheck_, [this] { dateCheck_->setChecked(true); });

    // The grid position comes from cell: row cell/2, column pair (cell%2)*2. Cell 2 lands at row
    // 1, columns 0–1, and cell 3 at row 1, columns 2–3. Row 0 stays free for the dates.
    int cell = 2;   // name boxes fill two to a row after the dates
    for (const NameFilterDesc& n : d.names) {
        auto* check = new QCheckBox(n.caption, group);
        check->setObjectName(QString::fromLatin1(n.checkName));
        auto* box = new QComboBox(group);
        box->setObjectName(QString::fromLatin1(n.inputName));
        box->setMinimumWidth(120);
        // With no PickBoxes the combo boxes are left empty. typeAhead picks which PickBoxes call
        // fills them.
        if (boxes) {
            if (n.typeAhead)
                boxes->fillPlain(box, n.list);
            else
                boxes->bindLookup(box, n.list);
        }
        // An editable box starts blank and ticks on any text change. A pick-only box ticks only on
        // activated, which fires on a user choice and not on setCurrentIndex.
        if (n.typeAhead) {
            box->setEditable(true);
            box->setCurrentIndex(-1);
            box->setEditText(QString());
            if (boxes)
                boxes->mySelectCom(box, *n.typeAhead);
            connect(box, &QComboBox::editTextChanged, check, [check] { check->setChecked(true); });
        } else {
            box->setCurrentIndex(-1);
            connect(box, &QComboBox::activated, check, [check] { check->setChecked(true); });
        }
        // The name boxes are appended in the order of d.names, so index i in nameChecks_ and
        // nameBoxes_ matches d_.names[i]. nameIndex relies on this.
        grid->addWidget(check, cell / 2, (cell % 2) * 2);
        grid->addWidget(box, cell / 2, (cell % 2) * 2 + 1);
        ++cell;
        nameChecks_ << check;
        nameBoxes_ << box;
    }
    remarkCheck_ = new QCheckBox(d.remarkCaption, group);
    remarkCheck_->setObjectName(QStringLiteral("CheckBox6"));
    remark_ = new QLineEdit(group);
    remark_->setObjectName(QString::fromLatin1(d.remarkInput));
    limitBytes(remark_, kRemarkBytes);
    connect(remark_, &QLineEdit::textEdited, remarkCheck_, [this] { remarkCheck_->setChecked(true); });
    // The remark takes the cell after the last name box; the loop has already advanced cell past
    // it.
    grid->addWidget(remarkCheck_, cell / 2, (cell % 2) * 2);
    grid->addWidget(remark_, cell / 2, (cell % 2) * 2 + 1);

    QStringList items;
    for (const SortItemDesc& s : d.sorts)
        items << s.caption;
    // The journal layout puts the sort box inside the condition grid with its own check box.
    // Otherwise a separate group with a direction box sits to the right, and only when there are
    // sort items.
    if (d.sortByCheck) {
        sortCheck_ = new QCheckBox(QStringLiteral("排        序"), group);
        sortCheck_->setObjectName(QStringLiteral("CheckBox7"));
        sort_ = new QComboBox(group);
        sort_->setObjectName(QStringLiteral("ComboBox1"));
        sort_->addItems(items);
        ++cell;
        // After ++cell, cell/2+1 is always below the remark's row. Remark at cell 5 (row 2) puts
        // the sort at row 4, and remark at cell 4 (row 2) puts it at row 3.
        grid->addWidget(sortCheck_, cell / 2 + 1, 0);
        grid->addWidget(sort_, cell / 2 + 1, 1);
    } else if (!d.sorts.isEmpty()) {
        auto* sortGroup = new QGroupBox(QStringLiteral("排序条件"), this);
        sortGroup->setObjectName(QStringLiteral("GroupBox2"));
        auto* sl = new QHBoxLayout(sortGroup);
        sl->addWidget(new QLabel(QStringLiteral("排序条件："), sortGroup));
        sort_ = new QComboBox(sortGroup);
        sort_->setObjectName(QStringLiteral("ComboBox1"));
        sort_->addItems(items);
        direction_ = new QComboBox(sortGroup);
        direction_->setObjectName(QStringLiteral("ComboBox2"));
        direction_->addItems({QStringLiteral("升序"), QStringLiteral("降序")});
        sl->addWidget(sort_);
        sl->addWidget(direction_);
        row->addWidget(sortGroup);
    }
}

ListFilterValues ListFilterWidget::values() const
{
    ListFilterValues v;
    v.from = from_->date();
    v.to = to_->date();
    v.dateTicked = dateCheck_->isChecked();
    for (int i = 0; i < nameChecks_.size(); ++i) {
        // Entries in v.names follow the box order. An unticked box yields nullopt. Name text is
        // trimmed, but the remark is kept as typed.
        const QString text = nameBoxes_[i]->currentText().trimmed();
        // A ticked pick list with nothing picked filters on the empty name, as the box reads.
        v.names << (nameChecks_[i]->isChecked() ? std::optional<QString>(text) : std::nullopt);
    }
    if (remarkCheck_->isChecked())
        v.remark = remark_->text();
    applySort(v);
    return v;
}

void ListFilterWidget::applySort(ListFilterValues& v) const
{
    // The result is -1 when there is no sort box, or when the journal's sort check box is
    // unticked.
    v.sortItem = sort_ ? sort_->currentIndex() : -1;
    if (sortCheck_ && !sortCheck_->isChecked())
        v.sortItem = -1;
    // "降序" is the second item added, so index 1 means descending. With no direction box it is
    // always ascending.
    v.descending = direction_ && direction_->currentIndex() == 1;
}

void ListFilterWidget::preset(int i, const QString& name)
{
    // An index outside the boxes is ignored silently.
    if (i < 0 || i >= nameBoxes_.size())
        return;
    QComboBox* box = nameBoxes_[i];
    // If findText finds no item in a pick-only box, its selection stays as it was. The check box
    // is still ticked, because setCurrentIndex does not emit activated.
    const int at = box->findText(name);
    if (at >= 0)
        box->setCurrentIndex(at);
    else if (box->isEditable())
        box->setEditText(name);
    nameChecks_[i]->setChecked(true);
}

int ListFilterWidget::nameIndex(const QString& column) const
{
    // This searches the descriptor and not the boxes. It returns the first name filter with that
    // column.
    for (int i = 0; i < d_.names.size(); ++i)
        if (d_.names[i].column == column)
            return i;
    return -1;
}
