#pragma once
// The monthly alerts of a book: one per family member and kind, with the
// amount at which it fires, the hint it shows and its state.

#include "data/data_services.h"
#include "data/refusal.h"

#include <optional>

struct AlertSetting {
    qint64 id = 0;
    QString kind;      // "收入", "支出", "债务", "债权", "投资"
    QString member;
    Money amount;
    QString hint;
    QString state;     // "启用" / "停用"
};


class AlertSettingsService {
public:
    explicit AlertSettingsService(TfrmDM& dm);

    // The settings list: 提醒类别, 家庭成员, 提醒金额, 提醒提示, 账薄名称, 状态, ID.
    ListQuery listQuery() const;
    std::optional<AlertSetting> setting(qint64 id) const;

    // A new alert ("启用"); refused when a field is missing, the amount is no
    // plain amount or the member already has an alert of the kind.
    std::optional<Refusal> add(const QString& kind, const QString& member, const QString& amount,
                                    const QString& hint, qint64* newId = nullptr);
    // Amount and hint of an alert; kind and member stay.
    std::optional<Refusal> update(qint64 id, const QString& amount, const QString& hint);
    void setState(qint64 id, const QString& state);
    void remove(qint64 id);

private:
    TfrmDM& dm_;
    Database& db_;
};
