/*
 * Writes data sets into one spreadsheet workbook with libxlsxwriter, one worksheet per
 * ExportSheet. exportSheetOf converts a store table into an ExportSheet, and exportSheetName makes
 * its name acceptable as a sheet name. exportDatasets creates the folder, writes the workbook to
 * the staging path of a StagedFile and commits it only after workbook_close succeeds, so any
 * failure throws before the commit. writeSheet puts the titles in bold on row 0 and the data from
 * row 1, and sizes each column from the longest text it wrote.
 */
#include "reports/dataset_export.h"
#include "reports/staged_file.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <stdexcept>

#include "reports/grid_export.h"

namespace vexa {

namespace {

void writeSheet(lxw_worksheet* ws, lxw_format* bold, const ExportSheet& sheet) {
    const QStringList& titles = sheet.titles;
    // Every column starts at a width of 8 characters and only grows.
    std::vector<int> widths(static_cast<size_t>(titles.size()), 8);
    for (int c = 0; c < titles.size(); ++c) {
        QByteArray t = titles[c].toUtf8();
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), t.constData(), bold);
        widths[static_cast<size_t>(c)] =
            std::max<int>(widths[static_cast<size_t>(c)], static_cast<int>(titles[c].size()));
    }
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList& row = sheet.rows[r];
        // Cells beyond the number of titles are dropped, so a row never writes to a column that
        // has no width entry.
        for (int c = 0; c < row.size() && c < titles.size(); ++c) {
            const QVariant& v = row[c];
            // Invalid and null variants leave the cell blank; exportSheetOf produces them for
            // empty store cells.
            if (!v.isValid() || v.isNull()) continue;
            auto type = v.metaType().id();
            int& width = widths[static_cast<size_t>(c)];
            const auto rr = static_cast<lxw_row_t>(r + 1);
            const auto cc = static_cast<lxw_col_t>(c);
            // Double, Int and LongLong go in as spreadsheet numbers; any other type is written as
            // its toString() text.
            if (type == QMetaType::Double || type == QMetaType::Int ||
                type == QMetaType::LongLong) {
                worksheet_write_number(ws, rr, cc, v.toDouble(), nullptr);
                // A number's width is counted from QString::number's default formatting, e.g.
                // 1234.5 counts 6 characters.
                width =
                    std::max<int>(width, static_cast<int>(QString::number(v.toDouble()).size()));
            } else {
                QString s = v.toString();
                QByteArray b = s.toUtf8();
                worksheet_write_string(ws, rr, cc, b.constData(), nullptr);
                width = std::max<int>(width, static_cast<int>(s.size()));
            }
        }
    }
    // Widths get 2 characters of margin and are capped at 60: a 70-character text gives 60, and a
    // column left at 8 gives 10.
    for (int c = 0; c < titles.size(); ++c)
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             std::min(widths[static_cast<size_t>(c)] + 2, 60), nullptr);
}

}  // namespace

ExportSheet exportSheetOf(const SheetTable& table) {
    // The store's name goes through exportSheetName with no prefix, so it is cleaned and cut to 31
    // characters.
    ExportSheet s{exportSheetName("", QString::fromStdString(table.name)), {}, {}};
    for (const std::string& title : table.titles) s.titles << QString::fromStdString(title);
    for (const auto& row : table.rows) {
        QVariantList cells;
        for (const SheetCell& c : row) {
            // A double stays a number and a string becomes text; any other alternative of
            // SheetCell becomes an empty QVariant, which writeSheet skips.
            if (const double* d = std::get_if<double>(&c))
                cells << *d;
            else if (const std::string* str = std::get_if<std::string>(&c))
                cells << QString::fromStdString(*str);
            else
                cells << QVariant();
        }
        s.rows << cells;
    }
    return s;
}

QString exportSheetName(const QString& prefix, const QString& name) {
    QString s = prefix + name;
    for (QChar& ch : s)
        if (QString("[]:*?/\\").contains(ch) || ch.category() == QChar::Other_Control) ch = '_';
    // A sheet name may not begin or end with an apostrophe (a formula named "Pollo 1'").
    s = s.left(31);
    // The check runs after the cut, so an apostrophe that only becomes the last character once the
    // name is cut to 31 is also replaced.
    if (s.startsWith('\'')) s[0] = '_';
    if (s.endsWith('\'')) s[s.size() - 1] = '_';
    return s;
}

QString exportDatasets(const std::vector<ExportSheet>& sheets, const QString& folder,
                       const QDateTime& when) {
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            QString("Error: No se pudo crear la carpeta %1").arg(folder).toStdString());
    // The file name comes from gridExportFileName(when), so it follows the grid export's naming
    // for that moment.
    QString path = QDir(folder).filePath(gridExportFileName(when));
    // The library writes to the staging path; the final path is reached only through commit() at
    // the end.
    const StagedFile staged(path);
    // The writer prints numbers with printf: keep a decimal point whatever the user's locale.
    PointDecimals points;
    lxw_workbook* wb = workbook_new(staged.stagingPath().constData());
    if (!wb)
        throw std::runtime_error(
            QString("Error: No se pudo crear el archivo %1").arg(path).toStdString());
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (const ExportSheet& sheet : sheets) {
        QByteArray name = sheet.name.toUtf8();
        // An empty name passes nullptr so the library picks its default sheet name; a duplicate or
        // rejected name makes workbook_add_worksheet return null.
        lxw_worksheet* ws =
            workbook_add_worksheet(wb, sheet.name.isEmpty() ? nullptr : name.constData());
        if (!ws) {
            // The workbook is closed before throwing so the library releases it; commit() is never
            // reached.
            workbook_close(wb);
            throw std::runtime_error(QString("Error: No se pudo crear la hoja %1 en %2")
                                         .arg(sheet.name, path)
                                         .toStdString());
        }
        writeSheet(ws, bold, sheet);
    }
    lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw std::runtime_error(
            QString("Error: No se pudo guardar %1: %2")
                .arg(path, staged.failureCause(QString::fromUtf8(lxw_strerror(err))))
                .toStdString());
    // Reached only after a successful close.
    staged.commit();
    return path;
}

}  // namespace vexa
