#pragma once
// The list windows of the book's names — family members (TfrmFamily), income,
// expense and investment categories (TfrmIn_Manage, TfrmOut_Manage,
// TfrmT_Manage) and contacts (TfrmP_Manage) — as one window configured by the
// kind's descriptor.  In wizard form (no navigator, no edit, no exit, no
// pop-up menu) it is the list of the family-member step of a new book.

#include "masterdata/name_list_service.h"
#include "masterdata/master_list_window.h"

#include <QPointer>

class QCheckBox;
class QDateEdit;
class JournalWindow;
class QLineEdit;
class QStackedWidget;

class NameListWindow : public MasterListWindow {
    Q_OBJECT
public:
    enum class Mode { Working, Wizard };
    NameListWindow(AppContext& ctx, NameKind kind, Mode mode = Mode::Working, QWidget* parent = nullptr);

    NameKind kind() const { return kind_; }
    const NameListService& service() const { return service_; }

public slots:
    void A1Click();   // 修改记账次数
    void V1Click();   // 查看流动记录 (family members)

protected:
    ListQuery listQuery() const override { return service_.listQuery(); }
    void afterRef() override;
    void showRow(int row) override;
    void beginNew() override;
    bool beginEdit() override;
    bool saveNew() override;
    bool saveEdit() override;
    bool canDelete() override;
    QString deleteQuestion() override;
    void deleteCurrent() override;
    void stateChanged(State s) override;
    void storeState(qint64 id, const QString& word) override;

private:
    static RecordWindowOptions specFor(NameKind kind, Mode mode);
    void buildFields();
    void buildMenu();
    // The row as the detail fields hold it; nullopt (after the message) when a field is refused.
    std::optional<NameRow> fieldsRow();
    bool store(const std::function<std::optional<Refusal>()>& save);

    NameKind kind_;
    Mode mode_;
    NameListService service_;
    QString oldName_;

    QLineEdit* remark_ = nullptr;
    QLineEdit* limit_ = nullptr;          // expense categories
    QLineEdit* relation_ = nullptr;       // family members
    QStackedWidget* birthday_ = nullptr;  // the stored text in browse, the picker in entry
    QLineEdit* birthdayText_ = nullptr;
    QCheckBox* hasBirthday_ = nullptr;
    QDateEdit* birthdayPicker_ = nullptr;
    QPointer<JournalWindow> journal_;
};
