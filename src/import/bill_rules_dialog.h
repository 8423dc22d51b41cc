#pragma once
// The category rules of the bill import: the text a description or
// counterpart contains (or the bill's own category), the category it gives
// and the kind it applies to, tried from the top.

#include "import/bill_import_service.h"

#include <QDialog>
#include <vector>

class QTableWidget;

class BillRulesDialog : public QDialog {
    Q_OBJECT
public:
    BillRulesDialog(const std::vector<BillRule>& rules, QWidget* parent = nullptr);
    // The rules as the table now holds them (rows without text or category dropped).
    std::vector<BillRule> rules() const;
    QTableWidget* table() const { return table_; }
    void addRule(const BillRule& rule);

private:
    void move(int by);
    BillRule ruleAt(int row) const;
    QTableWidget* table_ = nullptr;
};
