#pragma once
// Small real .xlsx workbooks for the import tests, written with libxlsxwriter
// the way a spreadsheet program stores them.  A cell is given as text:
//   "#12.5"         a number cell,
//   "@45356.5"      a date serial (a fraction is the time of day) shown as a date and time,
//   anything else   a text cell; "" leaves the cell empty.

#include <QFile>
#include <QString>
#include <QStringList>
#include <xlsxwriter.h>

#include <vector>

struct SheetSpec {
    QString name = QStringLiteral("Sheet1");
    std::vector<QStringList> rows;   // the first row holds the titles
    int firstRow = 0;                // rows left empty above the titles
};

inline bool writeWorkbook(const QString& path, const std::vector<SheetSpec>& sheets)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm");
    for (const SheetSpec& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.toUtf8().constData());
        for (size_t r = 0; r < sheet.rows.size(); ++r) {
            const lxw_row_t row = lxw_row_t(sheet.firstRow + int(r));
            for (qsizetype c = 0; c < sheet.rows[r].size(); ++c) {
                const QString& cell = sheet.rows[r][c];
                if (cell.isEmpty())
                    continue;
                if (cell.startsWith(u'#'))
                    worksheet_write_number(ws, row, lxw_col_t(c), cell.mid(1).toDouble(), nullptr);
                else if (cell.startsWith(u'@'))
                    worksheet_write_number(ws, row, lxw_col_t(c), cell.mid(1).toDouble(), dateTime);
                else
                    worksheet_write_string(ws, row, lxw_col_t(c), cell.toUtf8().constData(), nullptr);
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

inline bool writeWorkbook(const QString& path, const std::vector<QStringList>& rows)
{
    return writeWorkbook(path, std::vector<SheetSpec>{{QStringLiteral("Sheet1"), rows}});
}
