#pragma once
// Booking from a phone: paired devices, one-time pairing codes, the books a
// device was let into with the book's password, and the bookings a phone makes
// and sees.  Bookings go through the same EntryService as the windows (the
// same checks, balances, journal rows and messages); what a phone made is
// remembered so that it may delete only its own.
// Lives in the thread of the Database it is given (the web server hands its
// requests over to that thread).

#include "bookkeeping/entry_service.h"
#include "data/database.h"
#include "data/common_messages.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How long a pairing code may be used.
inline constexpr int kPairingMinutes = 5;
// Digits of a pairing code.
inline constexpr int kPairingDigits = 8;

struct PhoneDeviceRow {
    qint64 id = 0;
    QString name, created, lastSeen;
};

// A name a phone can pick, with its pinyin initials for type-ahead.
struct PhoneName {
    QString name, initials;
};

// What the booking page offers for one book.
struct PhoneForm {
    QList<PhoneName> incomeCategories, expenseCategories, accounts, members;
    QString defaultMember, defaultAccount, defaultIncome, defaultExpense;
    QString today;
};

// One booking as the page lists it.
struct PhoneEntryRow {
    QString kind;     // "income", "expense", "transfer"
    qint64 id = 0;
    QString date, category, account, target, member, remark;
    Money amount;
    bool own = false;   // made from this device: it may delete it
};

struct PhoneList {
    QList<PhoneEntryRow> rows;
    MoneyTotal income, expense;
};

// What a save hands back: the refusal, or what the services said.
struct PhoneSaved {
    std::optional<Refusal> refusal;
    qint64 id = 0;
    QStringList balances;   // "现金 余额 1,234.00"
    QString warning;        // the monthly limit message, as the window shows it
    QStringList alerts;     // alerts this booking crossed
    QString budgetStatus;   // "餐饮：本月已用 480.00 / 600.00（80%）"; empty without a budget
    QString budgetMessage;  // the budget thresholds this booking crossed first, one per line
};

class PhoneService {
public:
    explicit PhoneService(Database& db);

    // A new one-time code (digits), kept hashed until `now` + kPairingMinutes.
    QString newPairingCode(const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Uses a code up: a new device named `name` and its token, or nothing when
    // the code is wrong, used or expired (a wrong code changes nothing).
    std::optional<QString> pair(const QString& code, const QString& name,
                                const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The device a token belongs to; nothing for an unknown or revoked token.
    std::optional<qint64> device(const QString& token) const;
    QList<PhoneDeviceRow> devices() const;
    // Ends a device at once: its token and its log-ins go.
    void revoke(qint64 device);

    QStringList books() const;
    // Lets a device into a book with the book's password (the desktop's check
    // and message); once per device and book.
    std::optional<Refusal> login(qint64 device, const QString& book, const QString& password);
    // The same in two steps, so that the slow password check can run away
    // from the connection's thread: the book's stored password (its exact
    // name and hash; nothing when there is no such book), then admitting the device.
    std::optional<std::pair<QString, QString>> storedPassword(const QString& book) const;
    void admit(qint64 device, const QString& book);
    bool loggedIn(qint64 device, const QString& book) const;

    PhoneForm form(const QString& book, QDate today) const;
    // Books one income, expense or transfer typed on the phone.
    PhoneSaved add(qint64 device, const QString& book, EntryKind kind, const EntryFields& fields, QDate today);
    // Today's or this month's bookings of the three kinds, newest first.
    PhoneList list(qint64 device, const QString& book, const std::pair<QString, QString>& dates) const;
    // Deletes a booking the device made; refused for any other.
    std::optional<Refusal> remove(qint64 device, const QString& book, EntryKind kind, qint64 id);

private:
    Database& db_;
};

// The kinds a phone books, by the names the page uses.
std::optional<EntryKind> phoneKind(const QString& name);
QString phoneKindName(EntryKind kind);

// The desktop log-in's message for a wrong book password.
inline const QString kWrongBookPassword = wrongPasswordMessage();

// The refusal of a phone deleting what it did not make.
inline const QString kNotOwnEntry = QStringLiteral("只能删除本机记的账！");
