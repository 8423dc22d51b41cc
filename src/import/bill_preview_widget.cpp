/*
 * Presents a parsed bill sheet in two table views and edits it in place. BillRowsModel shows the
 * rows of the shared BillSheet that are not NotARecord, reaching sheet rows through the index list
 * shown_. A tick, account or member edit goes into the row's override fields and then to the
 * changed callback, while a category edit goes to the mapCategory callback. BillLinesModel shows
 * the raw lines of the file with the chosen title line in bold. BillChoiceDelegate opens a
 * searchable combo box for any cell that answers ChoicesRole, which BillRowsModel does for the
 * category column of rows with a kind.
 */
#include "import/bill_preview_widget.h"

#include <QColor>
#include <QComboBox>
#include <QCompleter>
#include <QFont>

QString billRowStateText(const BillRow& r)
{
    // Skipped, Neutral and Footer share one prefix, so the reason text is the only thing that
    // tells them apart; NotARecord shows its reason with no prefix.
    switch (r.state) {
    case BillRowState::Import: return r.note.isEmpty() ? QStringLiteral("导入") : QStringLiteral("导入（%1）").arg(r.note);
    case BillRowState::Skipped: return QStringLiteral("跳过：") + r.reason;
    case BillRowState::Duplicate: return QStringLiteral("重复：") + r.reason;
    case BillRowState::Neutral: return QStringLiteral("跳过：") + r.reason;
    case BillRowState::Footer: return QStringLiteral("跳过：") + r.reason;
    case BillRowState::NotARecord: return r.reason;
    case BillRowState::Error: return QStringLiteral("错误：") + r.reason;
    }
    // Reached only for a state value outside the listed enumerators.
    return {};
}

BillRowsModel::BillRowsModel(BillSheet& sheet, std::function<void()> changed, CategoryList categories,
                             MapCategory mapCategory, QObject* parent)
    : QAbstractTableModel(parent), sheet_(sheet), changed_(std::move(changed)), categories_(std::move(categories)),
      mapCategory_(std::move(mapCategory))
{
}

// Rebuilds shown_ from scratch and must follow any change to how many rows the sheet holds or
// which rows are NotARecord, since row() indexes sheet_.rows through shown_.
void BillRowsModel::reset()
{
    beginResetModel();
    shown_.clear();
    for (qsizetype i = 0; i < sheet_.rows.size(); ++i)
        if (sheet_.rows[i].state != BillRowState::NotARecord)
            shown_ << i;
    endResetModel();
}

// Repaints every shown cell without a reset, for when row contents changed but the set of shown
// rows did not; a reset would also drop the view's selection.
void BillRowsModel::refresh()
{
    if (!shown_.isEmpty())
        emit dataChanged(index(0, 0), index(int(shown_.size()) - 1, Count - 1));
}

QVariant BillRowsModel::headerData(int section, Qt::Orientation o, int role) const
{
    static const QStringList titles{QStringLiteral("导入"), QStringLiteral("行"),   QStringLiteral("说明"),
                                    QStringLiteral("日期"), QStringLiteral("收/支"), QStringLiteral("金额"),
                                    QStringLiteral("类别"), QStringLiteral("账户"), QStringLiteral("家庭成员"),
                                    QStringLiteral("备注")};
    // titles.value returns an empty string for a section past the last title rather than failing.
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return titles.value(section);
    return {};
}

Qt::ItemFlags BillRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const BillRow& r = row(index.row());
    // An Error row has no kind but can still be ticked, so the user can decide on it; a Footer row
    // can never be ticked.
    const bool bookable = r.kind || r.state == BillRowState::Error;
    if (index.column() == Include && bookable && r.state != BillRowState::Footer)
        f |= Qt::ItemIsUserCheckable;
    if ((index.column() == Account || index.column() == Member) && r.kind)
        f |= Qt::ItemIsEditable;
    // A category of the bill that the book lacks may become one the book has.
    if (index.column() == Category && r.kind && r.newCategory && !r.columnCategory.isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant BillRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const BillRow& r = row(index.row());
    if (role == Qt::CheckStateRole && index.column() == Include)
        return r.include ? Qt::Checked : Qt::Unchecked;
    // Import rows keep the view's default background, Error and Duplicate each get their own
    // colour, and every other state shares a third colour.
    if (role == Qt::BackgroundRole) {
        switch (r.state) {
        case BillRowState::Import: return {};
        case BillRowState::Error: return QColor(255, 214, 214);
        case BillRowState::Duplicate: return QColor(225, 225, 225);
        default: return QColor(255, 245, 204);
        }
    }
    if (role == Qt::ForegroundRole && index.column() == Category && r.kind && r.newCategory)
        return QColor(0, 90, 200);
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == State)
        return billRowStateText(r);
    if (role == Qt::ToolTipRole && index.column() == Category && r.kind && r.newCategory)
        return QStringLiteral("账簿中没有这个类别，导入时将新建；双击可改为已有的类别（记为类别规则）。");
    // The row's current category comes first and the book's categories of that kind follow without
    // repeats, so the editor can open on the row's own value.
    if (role == ChoicesRole && index.column() == Category && r.kind) {
        QStringList choices{r.category};
        for (const QString& c : categories_(*r.kind))
            if (!choices.contains(c))
                choices << c;
        return choices;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Line: return r.line;
    case State: return billRowStateText(r);
    case Date: return r.date;
    case Kind: return r.kind ? entryKindWord(*r.kind) : QString();
    // A row without a kind still shows its amount when the amount is not zero, so a zero amount is
    // blank only on rows that will not be booked.
    case Amount: return r.kind || r.amount.cents() ? r.amount.toDisplay() : QString();
    case Category:
        if (!r.kind)
            return QString();
        // Only DisplayRole carries the new-category marker; EditRole returns the bare name, which
        // the delegate looks up in the choices list.
        return r.newCategory && role == Qt::DisplayRole ? r.category + QStringLiteral("（新类别）") : r.category;
    case Account: return r.kind ? r.account : QString();
    case Member: return r.kind ? r.member : QString();
    case Remark: return r.kind ? r.remark : QString();
    default: return {};
    }
}

bool BillRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    BillRow& r = row(index.row());
    // Each edit is stored as an override on the row, leaving the values read from the bill
    // untouched, and then changed_ is called.
    if (role == Qt::CheckStateRole && index.column() == Include) {
        r.includeOverride = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole && index.column() == Account) {
        r.accountOverride = value.toString().trimmed();
    } else if (role == Qt::EditRole && index.column() == Member) {
        r.memberOverride = value.toString().trimmed();
    } else if (role == Qt::EditRole && index.column() == Category && (flags(index) & Qt::ItemIsEditable)) {
        const QString chosen = value.toString().trimmed();
        // Choosing the row's current name again, or an empty name, maps nothing and reports no
        // change.
        if (chosen.isEmpty() || chosen == r.category)
            return false;
        // The mapping goes to the callback and changed_ is not called on this path.
        mapCategory_(*r.kind, r.columnCategory, chosen);
        return true;
    } else {
        return false;
    }
    changed_();
    return true;
}

// width_ is the length of the longest line, so shorter lines show empty cells through
// QStringList::value.
void BillLinesModel::setLines(const QList<QStringList>& lines, int titleLine)
{
    beginResetModel();
    lines_ = lines;
    titleLine_ = titleLine;
    width_ = 0;
    for (const QStringList& l : lines_)
        width_ = std::max(width_, int(l.size()));
    endResetModel();
}

void BillLinesModel::setTitleLine(int line)
{
    // Only the font changes, so a dataChanged signal over all cells is enough and no reset is
    // needed.
    titleLine_ = line;
    if (!lines_.isEmpty())
        emit dataChanged(index(0, 0), index(int(lines_.size()) - 1, width_ - 1));
}

QVariant BillLinesModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole)
        return lines_[index.row()].value(index.column());
    if (role == Qt::FontRole && index.row() == titleLine_) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

QVariant BillLinesModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1, like the lines of the file; columns are labelled with letters, as
    // in a spreadsheet.
    return o == Qt::Vertical ? QVariant(section + 1) : QVariant(QString(QChar(u'A' + section % 26)));
}

QWidget* BillChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant choices = index.data(BillRowsModel::ChoicesRole);
    // Cells that give no choices, such as account and member, fall back to the default text
    // editor.
    if (!choices.isValid())
        return QStyledItemDelegate::createEditor(parent, option, index);
    // A category is found by typing part of its name as well as by picking it.
    auto* box = new QComboBox(parent);
    box->addItems(choices.toStringList());
    box->setEditable(true);
    // NoInsert keeps typed text out of the list, so only existing names can be committed.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->completer()->setCompletionMode(QCompleter::PopupCompletion);
    box->completer()->setFilterMode(Qt::MatchContains);
    box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    return box;
}

void BillChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(std::max(0, box->findText(index.data(Qt::EditRole).toString())));
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void BillChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Only a name of the list: typed text that names none keeps the cell.
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // MatchFixedString compares the whole text without regard to case, so typing "food"
        // selects an item "Food", and the item's own spelling is what gets stored.
        const int found = box->findText(box->currentText().trimmed(), Qt::MatchFixedString);
        if (found >= 0)
            model->setData(index, box->itemText(found), Qt::EditRole);
    }
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}
