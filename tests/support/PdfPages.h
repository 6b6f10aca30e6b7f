#pragma once
// A printed PDF looked at as a person would: its pages rendered to pixels (pdftoppm), its
// text read back (pdftotext) and its page count (pdfinfo), all from poppler-utils.

#include <fstream>
#include <iterator>
#include <string>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>

// The printer set to write an A4 PDF at dpi with margins of 10 mm.
inline void printToPdf(QPrinter& printer, const std::string& pdf, int dpi,
                       QPageLayout::Orientation orientation) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setResolution(dpi);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
}

// Runs a tool to its end; true when it ended normally with code 0. Its output in *out.
inline bool runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(60000)) return false;
    if (out != nullptr) *out = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The number of pages pdfinfo reports; -1 when it cannot read the file.
inline int pdfPageCount(const std::string& pdf) {
    QByteArray info;
    if (!runTool("pdfinfo", {QString::fromStdString(pdf)}, &info)) return -1;
    for (const QByteArray& line : info.split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

// One page (from 1) at dpi, written beside stem; a null image when it cannot be rendered.
inline QImage pdfPageImage(const std::string& pdf, int page, int dpi, const std::string& stem) {
    const QString n = QString::number(page);
    if (!runTool("pdftoppm", {"-r", QString::number(dpi), "-f", n, "-l", n, "-png", "-singlefile",
                              QString::fromStdString(pdf), QString::fromStdString(stem)}))
        return QImage();
    return QImage(QString::fromStdString(stem + ".png"));
}

// The text of one page (from 1), or of every page with page 0; empty when it cannot be read.
inline std::string pdfText(const std::string& pdf, int page, const std::string& textFile) {
    QStringList args;
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << QString::fromStdString(pdf) << QString::fromStdString(textFile);
    if (!runTool("pdftotext", args)) return std::string();
    std::ifstream in(textFile);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
