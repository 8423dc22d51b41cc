#pragma once
// What every form does with its fields: labels joined to their fields (the
// label's accelerator reaches the field, and the field is announced by the
// label's words), tab order in reading order, and amount fields that keep
// every key typed.

#include <QList>
#include <QString>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QWidget;

// The words of a caption: "金        额：" -> "金额", "记住账簿(&R)" -> "记住账簿".
QString captionWords(const QString& caption);

// The label's buddy is the field, and the field's accessible name the caption's
// words (also where label and field have different parents).
void linkLabel(QLabel* label, QWidget* field);
// The accessible name alone, for a field whose caption is not a label of its own.
void nameField(QWidget* field, const QString& caption);

// Tab order as listed (hidden or disabled fields are skipped when tabbing).
void chainTabOrder(const QList<QWidget*>& fields);

// No key filter and no length cut: what is not an amount is refused on save
// with the field's message instead of being changed while typed.
void makeAmountField(QLineEdit* edit);

// Digits typed into a date field always land: where the field would take
// none (no part of the date selected, the cursor at a part that is full),
// typing starts over from the year, so "20240305" gives 2024-03-05 however
// the field got the focus.
void makeDateField(QDateTimeEdit* edit);
