#pragma once
// A printed PDF looked at as a person would: its pages rendered to pixels (pdftoppm), its
// text read back (pdftotext) and its page count (pdfinfo), all from poppler-utils.

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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
// With layout, the text keeps its place on the page: a table's row is one line.
inline std::string pdfText(const std::string& pdf, int page, const std::string& textFile,
                           bool layout = false) {
    QStringList args;
    if (layout) args << "-layout";
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << QString::fromStdString(pdf) << QString::fromStdString(textFile);
    if (!runTool("pdftotext", args)) return std::string();
    std::ifstream in(textFile);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// pdftotext keeps the words, not their spacing: the text without blanks, and with the fi and
// fl ligatures some fonts print spelt out.
inline std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') out += c;
    for (const auto& [ligature, letters] : {std::pair{"\xEF\xAC\x81", "fi"}, std::pair{"\xEF\xAC\x82", "fl"}})
        for (size_t at; (at = out.find(ligature)) != std::string::npos;)
            out.replace(at, 3, letters);
    return out;
}

// Whether the texts come in this order, blanks aside, on the lines of text that hold key
// (a table's row printed in bands of columns: the lines of every band, one after another).
inline bool inOrderOnLinesWith(const std::string& text, const std::string& key,
                               const std::vector<std::string>& texts) {
    std::string lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = withoutBlanks(text.substr(start, end - start));
        if (line.find(withoutBlanks(key)) != std::string::npos) lines += line;
        start = end + 1;
    }
    size_t at = 0;
    for (const std::string& t : texts) {
        at = lines.find(withoutBlanks(t), at);
        if (at == std::string::npos) return false;
        at += withoutBlanks(t).size();
    }
    return true;
}
