#pragma once
// TfrmD_In, TfrmD_Out, TfrmD_A, TfrmD_B, TfrmD_D, TfrmD_T: the import of one
// kind of booking from a spreadsheet, one dialog made from a row of
// importKinds().  打开 reads Sheet1 of a chosen file on a thread of its own
// and shows it; 导入 checks every row, then writes them all (see
// ImportService), with progress and a cancel until the write commits.

#include "import/import_service.h"

#include <QDialog>

struct AppContext;
class QGroupBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class QTableView;
class SheetTableModel;

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(AppContext& ctx, const ImportKindInfo& kind, QWidget* parent = nullptr);
    ~ImportDialog() override;

    const ImportKindInfo& kind() const { return kind_; }
    // Shows the worksheet of a file as 打开 does after the file dialog.
    bool openFile(const QString& path);
    // What the grid shows.
    const SheetTable& sheet() const;

    void reject() override;

private:
    void chooseFile();
    void importRows();
    // A progress window that tells `text` and lets the user stop the work.
    std::unique_ptr<QProgressDialog> progressWindow(const QString& text, bool cancellable);

    AppContext& ctx_;
    const ImportKindInfo& kind_;
    ImportService service_;
    SheetTableModel* model_ = nullptr;
    QGroupBox* dataGroup_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* import_ = nullptr;
    bool busy_ = false;
};

// The filters of the file dialog.
inline const QString kImportFileFilter =
    QStringLiteral("Excel文件(*.xls;*.xlsx)|*.xls;*.xlsx|Excel文件(*.xls)|*.xls|Excel文件(*.xlsx)|*.xlsx");
