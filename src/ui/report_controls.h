#pragma once
// The pieces the report windows are made of: a condition (a check box with
// its pick box or field, ticked by picking), date pickers, the button row,
// read-only result grids and the status labels.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QList>
#include <optional>

class Database;
class QAbstractItemModel;
class QBoxLayout;
class QProgressDialog;
class QCheckBox;
class QComboBox;
class QDate;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QWidget;

namespace ReportControls {

// A check box with its pick-only box; picking an item ticks the box.
struct Pick {
    QCheckBox* check = nullptr;
    QComboBox* box = nullptr;
    // The picked text when ticked (empty text when nothing is picked).
    std::optional<QString> value() const;
};
Pick addPick(QGridLayout* grid, int row, int column, const QString& caption, const char* checkName,
             const char* boxName, QWidget* parent);

// "yyyy-MM-dd" date picker with a calendar pop-up.
QDateEdit* dateEdit(const QDate& date, const char* objectName, QWidget* parent);

QPushButton* button(const QString& caption, const char* objectName, QWidget* parent);

// The buttons of a report window in a row: run (BitBtn1, `runCaption`),
// Excel (BitBtn2, off until there is a result) and exit (BitBtn3, closes
// `window`).
struct RunButtons {
    QPushButton* run = nullptr;
    QPushButton* excel = nullptr;
    QPushButton* exit = nullptr;
    QHBoxLayout* row = nullptr;
};
RunButtons runButtons(const QString& runCaption, QWidget* window);

// A read-only grid over its own item model.
QTableView* grid(const char* objectName, QWidget* parent);
// The read-only grid DBGrid1 of whole rows over `model`, one row selected at a time.
QTableView* rowGrid(QAbstractItemModel* model, QWidget* parent);
// Replaces the grid's rows: texts by column; the columns named in
// `rightAligned` (by index) are right-aligned.
void fillGrid(QTableView* view, const QStringList& headers, const QList<QStringList>& rows,
              const QList<int>& rightAligned = {});
QStringList gridRow(QTableView* view, int row);

QLabel* label(const char* objectName, QWidget* parent);

// While a report runs: the wait cursor, and once the work has taken 200 ms a
// progress dialog that keeps repainting while the engine works.
class BusyCursor {
public:
    explicit BusyCursor(Database& db, QWidget* parent = nullptr);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    static int tick(void* self);
    Database& db_;
    QWidget* parent_;
    QElapsedTimer started_;
    qint64 lastPaint_ = 0;
    QProgressDialog* dialog_ = nullptr;
};

} // namespace ReportControls
