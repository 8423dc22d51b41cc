#pragma once
// What a window does when other programs change the same book on a server:
// its list is read again, and the user keeps the record they were on and the
// scroll position.

#include <QtGlobal>

class QTableView;
class QueryTableModel;

// Implemented by working windows that show a list of the book.
class FollowsOtherPrograms {
public:
    virtual ~FollowsOtherPrograms() = default;
    // Another program committed a change to the book.
    virtual void othersChanged() = 0;
};

// Where the user is in a list: the current record and the scroll position,
// kept across a rebuild of the list.
struct ListPlace {
    qint64 id = 0;
    int row = -1;
    int column = 0;
    int scroll = 0;

    static ListPlace of(const QTableView* grid, const QueryTableModel* model);
    // The same record again, none when it is gone; the same scroll position.
    // Returns the row made current (-1 when none).
    int restore(QTableView* grid, const QueryTableModel* model) const;
};
