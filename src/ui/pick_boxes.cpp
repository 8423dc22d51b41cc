#include "ui/pick_boxes.h"

#include "ui/byte_limit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringListModel>

PickBoxes::PickBoxes(TfrmDM& dm)
    : dm_(dm)
{
}

PickBoxes::~PickBoxes()
{
    qDeleteAll(lists_);
}

void PickBoxes::fillPlain(QComboBox* box, PickList list)
{
    box->clear();
    box->setEditable(true);
    limitBytes(box->lineEdit(), kNameBytes);
    box->addItems(dm_.pickList(list));
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

QStringListModel* PickBoxes::sharedList(PickList list)
{
    QStringListModel*& model = lists_[int(list)];
    if (!model)
        model = new QStringListModel;
    return model;
}

void PickBoxes::bindLookup(QComboBox* box, PickList list)
{
    QStringListModel* model = sharedList(list);
    model->setStringList(dm_.pickList(list));
    box->setEditable(false);
    box->setModel(model);
    box->setCurrentIndex(-1);
}

namespace {

// True when `after` is `before` with some characters taken out in one place.
bool onlyDeleted(const QString& before, const QString& after)
{
    if (after.size() >= before.size())
        return false;
    qsizetype head = 0;
    while (head < after.size() && after[head] == before[head])
        ++head;
    qsizetype tail = 0;
    while (tail < after.size() - head && after[after.size() - 1 - tail] == before[before.size() - 1 - tail])
        ++tail;
    return head + tail == after.size();
}

// The text before and after the latest change, whichever signal comes first.
struct TextTrack {
    QString before, after;
    void changed(const QString& text)
    {
        if (text != after) {
            before = after;
            after = text;
        }
    }
};

} // namespace

void PickBoxes::mySelectCom(QComboBox* box, NameList list)
{
    box->setEditable(true);
    QLineEdit* edit = box->lineEdit();
    auto track = std::make_shared<TextTrack>();
    track->after = edit->text();
    // The edit's own text, not the signal's: a completion made inside the
    // handler below may be followed by the change notice of the keystroke.
    QObject::connect(edit, &QLineEdit::textChanged, box, [track, edit] { track->changed(edit->text()); });
    QObject::connect(edit, &QLineEdit::textEdited, box, [this, box, list, track](const QString& text) {
        const QString prior = track->after == text ? track->before : track->after;
        track->changed(text);
        if (text.isEmpty() || onlyDeleted(prior, text))
            return;
        const std::optional<QString> name = dm_.mySelectCom(list, text);
        if (!name || *name == text)
            return;
        box->setEditText(*name);
        box->lineEdit()->setCursorPosition(int(name->size()));
    });
}
