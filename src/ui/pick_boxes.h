#pragma once
// The widget side of the data module: filling plain drop-down boxes with the
// open book's names, binding pick-only boxes to the shared list of their kind,
// and type-ahead on a box's text.

#include "data/data_services.h"

#include <QComboBox>
#include <QHash>
#include <QList>
#include <QPointer>

class QStringListModel;

class PickBoxes {
public:
    explicit PickBoxes(TfrmDM& dm);
    ~PickBoxes();
    PickBoxes(const PickBoxes&) = delete;
    PickBoxes& operator=(const PickBoxes&) = delete;

    // Plain boxes with free text: the items are replaced by the names of the
    // list, the text is emptied and limited to 20 bytes.
    void ComInType(QComboBox* box) { fillPlain(box, PickList::Income); }
    void ComOutType(QComboBox* box) { fillPlain(box, PickList::Expense); }
    void ComTZType(QComboBox* box) { fillPlain(box, PickList::Investment); }
    void ComPType(QComboBox* box) { fillPlain(box, PickList::Contact); }
    void ComAccount(QComboBox* box) { fillPlain(box, PickList::Account); }
    void ComFamily(QComboBox* box) { fillPlain(box, PickList::Family); }
    void fillPlain(QComboBox* box, PickList list);

    // Pick-only boxes: the shared list of the kind is filled anew and the box
    // shows it.  Every box of one kind shows the same, current list.
    void DBComInType(QComboBox* box) { bindLookup(box, PickList::Income); }
    void DBComOutType(QComboBox* box) { bindLookup(box, PickList::Expense); }
    void DBComTZType(QComboBox* box) { bindLookup(box, PickList::Investment); }
    void DBComPType(QComboBox* box) { bindLookup(box, PickList::Contact); }
    void DBComAccount(QComboBox* box) { bindLookup(box, PickList::Account); }
    void DBComFamily(QComboBox* box) { bindLookup(box, PickList::Family); }
    void DBComSBook(QComboBox* box) { bindLookup(box, PickList::Books); }
    void DBComSAType(QComboBox* box) { bindLookup(box, PickList::AccountTypes); }
    void DBComSZType(QComboBox* box) { bindLookup(box, PickList::JournalTypes); }
    void bindLookup(QComboBox* box, PickList list);

    QStringListModel* sharedList(PickList list);

    // Completes the box's text while the user types: when exactly one name of
    // the list holds the typed text (or its initials do), that name is shown
    // with the added part selected.  The next key replaces the completion and
    // goes after what the user typed; Backspace takes the completion away;
    // Enter, Tab or a cursor move keep it.  Deleting text never completes, so
    // a name can always be erased.  When several names match, they are
    // offered in a list under the box (Up/Down and Enter, or a click, pick
    // one); the text stays as typed.
    void mySelectCom(QComboBox* box, NameList list);


private:
    TfrmDM& dm_;
    QHash<int, QStringListModel*> lists_;
    // The boxes that were bound to each shared list.
    QHash<QStringListModel*, QList<QPointer<QComboBox>>> bound_;
};
