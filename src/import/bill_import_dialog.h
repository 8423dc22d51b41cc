#pragma once
// 账单导入: a bill of a bank or a payment app brought into the open book.
// 打开 reads the file (CSV in any of its encodings, .xlsx, .xls) on a thread
// of its own; the encoding, the line of titles and the column of every role
// can be changed, and the preview shows what each line becomes, with the
// reason for every line that is left out.  The account and the family
// member are chosen for the file (remembered per layout) and can be changed
// per line; a category the book lacks can be mapped onto one it has, and
// category rules are kept in a small editor.  导入 checks, then writes all or nothing
// (see BillImportService).

#include "import/bill_import_service.h"
#include "import/bill_rules_dialog.h"
#include "import/bill_settings.h"

#include <QDialog>
#include <map>

struct AppContext;
class BillRowsModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTableView;
class QTabWidget;
class QPushButton;

class BillImportDialog : public QDialog {
    Q_OBJECT
public:
    // `settings` keeps the mappings and rules; the user's own when null.
    BillImportDialog(AppContext& ctx, QWidget* parent = nullptr, BillSettings* settings = nullptr);
    ~BillImportDialog() override;

    // Reads and shows a file as 打开 does after the file dialog.
    bool openFile(const QString& path);
    const BillSheet& sheet() const;
    QComboBox* roleBox(BillRole role) const { return roleBoxes_.at(role); }
    QCheckBox* flipSignBox() const { return flipSign_; }
    // Runs 导入 (what the button does).
    void importRows();
    void editRules();
    // A category of the bill mapped onto one of the book's (the preview's
    // category column does this).
    void mapCategory(EntryKind kind, const QString& billCategory, const QString& category);

    void reject() override;

private:
    void chooseFile();
    void reread();        // encoding changed: the file again
    void remap();         // title line or a column changed
    void reclassify();    // account, member, rules or a line's choice changed
    void classifyRows();
    void showSheet();
    BillOptions options() const;
    // The sign of a layout without a remembered one: a card's bill by its
    // titles or by the chosen account's type.
    void suggestFlipSign();
    bool suggestedFlip() const;

    AppContext& ctx_;
    BillImportService service_;
    std::unique_ptr<BillSettings> ownSettings_;
    BillSettings* settings_;
    std::vector<BillRule> rules_;
    QString path_;
    BillLines lines_;
    BillSheet sheet_;
    bool busy_ = false;
    bool updating_ = false;

    QLabel* fileLabel_ = nullptr;
    QComboBox* encoding_ = nullptr;
    QSpinBox* titleLine_ = nullptr;
    QLabel* source_ = nullptr;
    std::map<BillRole, QComboBox*> roleBoxes_;
    QCheckBox* flipSign_ = nullptr;
    bool flipChosen_ = false;     // by the user or remembered for the layout
    QComboBox* account_ = nullptr;
    QComboBox* member_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableView* grid_ = nullptr;
    QTableView* raw_ = nullptr;
    BillRowsModel* model_ = nullptr;
    class BillLinesModel* rawModel_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* import_ = nullptr;
};

// 撤销上次导入: asks, then takes the last bill import of the open book back,
// telling what happened.
void undoLastBillImport(AppContext& ctx, QWidget* parent);

// The file dialog's filters.
// A spreadsheet's "Unicode text" is saved as .txt.
inline const QString kBillFileFilter = QStringLiteral(
    "账单文件(*.csv;*.txt;*.xlsx;*.xls)|*.csv;*.txt;*.xlsx;*.xls|CSV文件(*.csv)|*.csv|文本文件(*.txt)|*.txt|Excel文件(*.xlsx;*.xls)|*.xlsx;*.xls");
