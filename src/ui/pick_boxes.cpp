#include "ui/pick_boxes.h"

#include "data/text_limits.h"

#include "ui/byte_limit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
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
    QStringListModel*& model = lists_[list.names ? int(*list.names) : 100 + int(*list.other)];
    if (!model)
        model = new QStringListModel;
    return model;
}

void PickBoxes::bindLookup(QComboBox* box, PickList list)
{
    QStringListModel* model = sharedList(list);
    const QStringList names = dm_.pickList(list);
    if (model->stringList() != names) {
        // A reset model moves every box that shows it to its first name: the
        // boxes of other windows (a list's filter) keep the name they show.
        QList<std::pair<QPointer<QComboBox>, QString>> shown;
        for (const QPointer<QComboBox>& other : std::as_const(bound_[model]))
            if (other && other->model() == model)
                shown.append({other, other->currentIndex() < 0 ? QString() : other->currentText()});
        model->setStringList(names);
        for (const auto& [other, text] : shown)
            if (other)
                other->setCurrentIndex(text.isEmpty() ? -1 : other->findText(text));
    }
    QList<QPointer<QComboBox>>& boxes = bound_[model];
    boxes.removeAll(QPointer<QComboBox>());
    if (!boxes.contains(box))
        boxes.append(box);
    box->setEditable(false);
    box->setModel(model);
    box->setCurrentIndex(-1);
}

namespace {

// The most names a list of choices offers while typing.
constexpr int kChoicesOffered = 20;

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

// The text before and after the latest change, whichever signal comes first,
// and the completion on show: the user's own text, the name shown and where
// its selected, added part begins (-1: none on show).
struct TypeAhead {
    QString before, after;
    QString typed, shown;
    int start = -1;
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
    // One completion only: the book's own (names and initials), not the box's prefix completer.
    box->setCompleter(nullptr);
    QLineEdit* edit = box->lineEdit();
    auto st = std::make_shared<TypeAhead>();
    st->after = edit->text();
    // The edit's own text, not the signal's: a completion made inside the
    // handler below may be followed by the change notice of the keystroke.
    QObject::connect(edit, &QLineEdit::textChanged, box, [st, edit] { st->changed(edit->text()); });
    // Moving the cursor off the selected part, Enter or leaving the field accepts the completion.
    QObject::connect(edit, &QLineEdit::selectionChanged, box, [st, edit] {
        if (st->start >= 0 && edit->text() == st->shown
            && !(edit->selectionStart() == st->start && edit->selectionEnd() == st->shown.size()))
            st->start = -1;
    });
    QObject::connect(edit, &QLineEdit::editingFinished, box, [st, edit] {
        if (st->start < 0 || edit->text() != st->shown)
            return;
        st->start = -1;
        edit->deselect();
        edit->setCursorPosition(int(st->shown.size()));
    });
    // Where several names match, they are offered in a list under the box;
    // the text stays as typed until one is chosen.
    auto* choices = new QCompleter(box);
    choices->setObjectName(QStringLiteral("TypeAheadChoices"));
    choices->setModel(new QStringListModel(choices));
    choices->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    choices->setWidget(edit);
    QObject::connect(choices, qOverload<const QString&>(&QCompleter::activated), box, [st, edit](const QString& name) {
        st->start = -1;
        edit->setText(name);
        edit->setCursorPosition(int(name.size()));
    });
    auto offer = [choices](const QStringList& names) {
        if (names.size() < 2) {
            choices->popup()->hide();
            return;
        }
        static_cast<QStringListModel*>(choices->model())->setStringList(names);
        choices->complete();
    };
    QObject::connect(edit, &QLineEdit::textEdited, box, [this, edit, list, st, offer](const QString& text) {
        const QString prior = st->after == text ? st->before : st->after;
        st->changed(text);
        const int shownStart = prior == st->shown ? st->start : -1;
        st->start = -1;
        // The user's own text again (the cursor stays where it is when nothing changes).
        auto show = [&](const QString& t) {
            offer({});
            if (edit->text() == t)
                return;
            edit->setText(t);
            edit->setCursorPosition(int(t.size()));
        };
        QString typed = text;
        if (shownStart >= 0) {
            // The key replaced the selected completion: the user's own text plus what came now.
            const QString kept = st->shown.left(shownStart);
            if (text == kept)
                return show(st->typed);   // Backspace or Delete took the completion away
            if (text.startsWith(kept))
                typed = st->typed + text.mid(kept.size());
        } else if (text.isEmpty() || onlyDeleted(prior, text)) {
            return offer({});   // erasing never completes, so a name can always be cleared
        }
        const QStringList matches = dm_.typeAheadMatches(list, typed, kChoicesOffered);
        const std::optional<QString> name = matches.size() == 1 ? std::optional(matches.first()) : std::nullopt;
        // A name matched only inside ("cy" in 日常用品) is offered, never put
        // in place of what was typed without the user choosing it.
        if (!name || name->compare(typed, Qt::CaseInsensitive) == 0 || !dm_.typeAheadLeadsTo(list, typed, *name)) {
            show(typed);
            return offer(matches);
        }
        offer({});
        // Inline: the added part is selected, so the next key replaces it.
        const int start = name->startsWith(typed, Qt::CaseInsensitive) ? int(typed.size()) : 0;
        st->typed = typed;
        st->shown = *name;
        edit->setText(*name);
        edit->setSelection(start, int(name->size()) - start);
        st->start = start;
    });
}
