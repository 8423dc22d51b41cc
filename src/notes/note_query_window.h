#pragma once
// 记事查询 (TfrmUThing_Q): finds notes by date, member, title and content,
// orders, prints and exports them, and changes or deletes one.

#include "notes/note_service.h"
#include "ui/app_context.h"
#include "ui/list_output.h"

#include <QDate>

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QueryTableModel;

class TfrmUThing_Q : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUThing_Q(AppContext& ctx, QWidget* parent = nullptr);

    QueryTableModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }
    // What 打印 does with the prepared report: the preview; tests write a PDF.
    void setReportSink(ReportSink sink) { sink_ = std::move(sink); }

public slots:
    void ButQueryClick();
    void ButExcelClick();
    void ButPrintClick();
    void M1Click();   // 修改
    void D1Click();   // 删除

private:
    void Ref();
    NoteOrder order() const;
    bool descending() const;
    qint64 currentId() const;

    AppContext& ctx_;
    NoteService service_;
    ListCondition condition_;
    bool queried_ = false;
    QDate queriedFrom_, queriedTo_;   // the pickers' dates at the last query
    ReportSink sink_ = previewSink();

    QCheckBox* checkDate_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QCheckBox* checkMember_ = nullptr;
    QComboBox* member_ = nullptr;
    QCheckBox* checkTitle_ = nullptr;
    QLineEdit* title_ = nullptr;
    QCheckBox* checkContent_ = nullptr;
    QLineEdit* content_ = nullptr;
    QComboBox* order_ = nullptr;
    QComboBox* direction_ = nullptr;
    QueryTableModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QMenu* popup_ = nullptr;
    QLabel* labCount_ = nullptr;
    QPushButton* excel_ = nullptr;
    QPushButton* print_ = nullptr;
};
