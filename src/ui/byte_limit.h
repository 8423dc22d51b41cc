#pragma once
// Text fields limited in code-page-936 bytes (ASCII 1, a Chinese character 2):
// typing or pasting beyond the limit is cut, never in the middle of a character.
// The limit stops the user, never the program: a longer text set by the program
// (a stored remark) stays whole, may be shortened, but does not grow.

class QLineEdit;

void limitBytes(QLineEdit* edit, int maxBytes);
// The limit set on the field, 0 when none.
int byteLimit(const QLineEdit* edit);
