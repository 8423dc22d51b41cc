/*
 * Builds the filter dialog from the kind's EntryKindInfo: a date row, one checkbox-and-combo row
 * per filterCriteria entry, and a remark row, each wired so that touching it ticks its checkbox.
 * Every row but the dates is kept in criteria_ together with the EntryFilter member it fills.
 * filter() walks that list once the dialog is accepted, and each unticked row leaves its optional
 * empty.
 */
#include "bookkeeping/entry_filter_dialog.h"

#include "data/text_limits.h"

#include "ui/app_context.h"
#include "ui/form_fields.h"
#include "ui/byte_limit.h"
#include "ui/pick_boxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Where each role's criterion goes in the filter.
std::optional<QString> EntryFilter::*filterTarget(EntryRole role)
{
    switch (role) {
    case EntryRole::Category: return &EntryFilter::category;
    case EntryRole::Account: return &EntryFilter::account;
    // Any role other than Category and Account, not only Member, maps to the member criterion.
    default: return &EntryFilter::member;
    }
}


} // namespace

EntryFilterDialog::EntryFilterDialog(AppContext& ctx, const EntryService& service, QWidget* parent)
    : QDialog(parent)
{
    const EntryKindInfo& info = service.info();
    setObjectName(QString::fromLatin1(info.filterClass));
    setWindowTitle(info.filterCaption);

    auto* group = new QGroupBox(QStringLiteral("查询条件"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    int boxes = 0;
    auto checkBox = [&](const QString& title) {
        auto* b = new QCheckBox(title, group);
        // Boxes are numbered in creation order: the date box is CheckBox1, the criteria follow,
        // and the remark box comes last.
        b->setObjectName(QStringLiteral("CheckBox%1").arg(++boxes));
        return b;
    };

    const QDate today = QDate::currentDate();
    dateBox_ = checkBox(info.filterDateTitle);
    // The date range starts ticked, covering one month back from today up to today.
    dateBox_->setChecked(true);
    auto dateEdit = [&](const char* name, QDate date) {
        auto* d = new QDateEdit(date, group);
        makeDateField(d);
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // Changing either date ticks the date box, so an adjusted range is never silently left
        // out.
        connect(d, &QDateEdit::dateChanged, dateBox_, [this] { dateBox_->setChecked(true); });
        return d;
    };
    from_ = dateEdit("DateTimePicker1", today.addMonths(-1));
    to_ = dateEdit("DateTimePicker2", today);
    grid->addWidget(dateBox_, 0, 0);
    grid->addWidget(from_, 0, 1);
    auto* until = new QLabel(QStringLiteral("至："), group);
    linkLabel(until, to_);
    nameField(from_, info.filterDateTitle);
    grid->addWidget(until, 0, 2);
    grid->addWidget(to_, 0, 3);

    int row = 1, combos = 0;
    QWidget* last = to_;
    for (const FilterCriterion& c : info.filterCriteria) {
        QCheckBox* box = checkBox(c.title);
        auto* names = new QComboBox(group);
        names->setObjectName(QStringLiteral("ComboBox%1").arg(++combos));
        // Each criterion's role must have a field with a name list, since both the field and its
        // names are dereferenced here.
        const NameList list = *info.field(c.role)->names;
        if (c.typeAhead) {
            // The combo is filled before its connect below, so filling it does not tick its box.
            ctx.boxes->fillPlain(names, list);
            names->setCompleter(nullptr);
            ctx.boxes->mySelectCom(names, list);
            connect(names, &QComboBox::editTextChanged, box, [box] { box->setChecked(true); });
        } else {
            // bindLookup also runs before the connect, for the same reason.
            ctx.boxes->bindLookup(names, list);
            connect(names, &QComboBox::currentIndexChanged, box, [box] { box->setChecked(true); });
        }
        nameField(names, c.title);
        grid->addWidget(box, row, 0);
        grid->addWidget(names, row, 1, 1, 3);
        // A non-null combo marks a name criterion; filter() reads its current text.
        criteria_.append({box, names, filterTarget(c.role)});
        // Tab runs from the second date through the combos in criteria order and ends at the
        // remark.
        setTabOrder(last, names);
        last = names;
        ++row;
    }

    QCheckBox* remarkBox = checkBox(QStringLiteral("备        注"));
    remark_ = new QLineEdit(group);
    remark_->setObjectName(QStringLiteral("Edit1"));
    limitBytes(remark_, kRemarkBytes);
    nameField(remark_, remarkBox->text());
    connect(remark_, &QLineEdit::textEdited, remarkBox, [remarkBox] { remarkBox->setChecked(true); });
    grid->addWidget(remarkBox, row, 0);
    grid->addWidget(remark_, row, 1, 1, 3);
    // The remark criterion has no combo; filter() reads remark_ for it instead.
    criteria_.append({remarkBox, nullptr, &EntryFilter::remark});
    setTabOrder(last, remark_);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* query = new QPushButton(QStringLiteral("查询"), this);
    query->setObjectName(QStringLiteral("Button1"));
    // As the default button, query accepts the dialog when Enter is pressed.
    query->setDefault(true);
    auto* quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("Button2"));
    connect(query, &QPushButton::clicked, this, &QDialog::accept);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(query);
    buttons->addWidget(quit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addWidget(group);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    from_->setFocus();
}

EntryFilter EntryFilterDialog::filter() const
{
    EntryFilter f;
    // Both dates pass as they stand; a start date after the end date is not swapped.
    if (dateBox_->isChecked())
        f.dates = std::make_pair(from_->date(), to_->date());
    // Each ticked criterion fills its optional through the member pointer; unticked ones stay
    // nullopt, so EntryService::filter adds no condition for them.
    for (const Criterion& c : criteria_)
        if (c.box->isChecked())
            f.*c.target = c.names ? c.names->currentText() : remark_->text();
    return f;
}
