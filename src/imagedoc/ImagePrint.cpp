/*
 * Works out a printed page for an image document without a printer. placeImageOnPage picks the
 * whole-number scale and the position of the image, imagePrintFacts copies the document's fields
 * and lookupPrintSubject the database's, and imagePrintHeader turns the facts into text items
 * placed by line and column. The printer resolution, scale and print time are left at their
 * defaults by imagePrintFacts, so the caller must set them before the header is built for the
 * print-scale and printed lines to be right.
 */
#include "imagedoc/ImagePrint.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "imagedoc/ZBasicDoc.h"
#include "shell/Neighbours.h"

namespace {

// printf into a string; the texts printed here are short, but a name or a unit from a
// file may be of any length.
template <class... Args> std::string format(const char* fmt, Args... args) {
    // The first call only measures: n excludes the terminating NUL, and a negative result (an
    // encoding error) or an empty text gives an empty string.
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return {};
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), fmt, args...);
    out.resize(size_t(n));
    return out;
}

std::string strftimeText(const std::tm& local, const char* fmt) {
    char text[128];
    // strftime returns 0 when the text does not fit in 128 bytes, so an overlong result becomes an
    // empty string rather than a cut one.
    const size_t n = std::strftime(text, sizeof text, fmt, &local);
    return std::string(text, n);
}

} // namespace

ImagePrintPlacement placeImageOnPage(const CRect& area, int32_t imageWidth, int32_t frameHeight) {
    ImagePrintPlacement out;
    if (imageWidth > 0 && frameHeight > 0) {
        // Integer division gives whole scales only: an area of 2000 x 2800 with a 640 x 480 image
        // gives min(3, 5) = 3.
        const int32_t k = std::min(area.Width() / imageWidth, area.Height() / frameHeight);
        out.scale = k > 0 ? k : 1;
    }
    // Computed in 64 bits because scale times width can overflow 32 bits. With width 2000, scale 3
    // and image width 640 the spare is 80, so the origin lies 40 pixels in; a negative spare puts
    // it left of the area, clipping both sides evenly.
    const int64_t spare = int64_t(area.Width()) - int64_t(out.scale) * std::max(imageWidth, 0);
    out.origin = CPoint(int32_t(area.left + spare / 2), area.top);
    return out;
}

PrintSubject lookupPrintSubject(const ISubjectDatabase* db, const std::string& subjectId, int32_t examId) {
    PrintSubject out;
    if (db == nullptr) return out;
    if (const std::optional<SubjectRecord> patient = db->subjectRecord(subjectId)) {
        out.patientFound = true;
        out.subjectText = patient->name + " " + patient->surname;
        out.comments = patient->comments;
    }
    if (const std::optional<ExaminationRecord> exam = db->examinationRecord(examId)) {
        out.site = exam->site;
        // The examination's comments are appended even when no patient row was found, so they then
        // follow "NO DATABASE".
        out.comments += "\r\n" + exam->comments;
    }
    return out;
}

ImagePrintFacts imagePrintFacts(const ZBasicDoc& doc) {
    ImagePrintFacts f;
    f.subjectId = doc.m_subjectId;
    f.examId = doc.m_examId;
    f.saveCount = doc.m_saveCount;
    f.pathName = doc.GetPathName();
    f.imagePath = doc.m_imagePath;
    f.captureTime = doc.m_captureTime;
    f.captureSource = doc.m_captureSource;
    f.calibrated = doc.calibrated != 0;
    f.magx = doc.magx;
    f.magy = doc.magy;
    f.units = doc.userunits;
    f.result = doc.m_result;
    f.notes = doc.m_notes;
    return f;
}

std::vector<PrintHeaderItem> imagePrintHeader(const ImagePrintFacts& f) {
    std::vector<PrintHeaderItem> items;
    const auto field = [&](int32_t line, int32_t column, std::string text) {
        items.push_back({line, column, false, std::move(text)});
    };
    int32_t n = 1;
    // Line 0 stays empty under the title band.
    std::string comments = "NO DATABASE";
    if (!f.subjectId.empty()) {
        field(1, 0, "Subject:" + f.subjectId + " " + f.subject.subjectText);
        field(2, 0,
              format("exam: %li  Site: %s Copy: %i", long(f.examId), f.subject.site.c_str(), f.saveCount));
        comments = f.subject.comments;
        n = 3;
    }
    field(n++, 0, "Filename : " + f.pathName);
    field(n++, 0, "Image : " + f.imagePath);
    if (f.captureTime != 0) field(n++, 0, "Captured : " + printDateTime(std::time_t(f.captureTime)));
    if (!f.captureSource.empty()) field(n++, 0, "Captured by " + f.captureSource);
    if (f.calibrated) {
        field(n++, 0,
              format("magnification : x, %7.2f  y, %7.2f %s / pixel", f.magx, f.magy, f.units.c_str()));
        // User units per centimetre of paper: one image pixel is scale printer pixels.
        const double k = std::max(f.scale, 1) * 2.54;
        // At 600 dpi, scale 3 and 0.5 units per pixel this prints 600 * 0.5 / (3 * 2.54), about
        // 39.37 units per centimetre.
        field(n++, 0,
              format("Print scale : x, %7.2f  y, %7.2f %s / cm", f.dpiX * f.magx / k, f.dpiY * f.magy / k,
                     f.units.c_str()));
    }
    field(n++, 0, "Printed : " + printDateTime(f.printed));
    field(n++, 0, "Result:" + f.result);
    // The two headings share line n in the two columns, and both boxes start on the line below.
    // With a subject, both capture lines and calibration, n reaches 11 and the boxes start on 12.
    field(n, 0, "comments");
    field(n, 1, "Notes");
    items.push_back({n + 1, 0, true, comments});
    items.push_back({n + 1, 1, true, f.notes});
    return items;
}

std::string printDateTime(std::time_t t) {
    std::tm local{};
    // localtime_r converts to local time; if it fails the text is empty.
    if (localtime_r(&t, &local) == nullptr) return {};
    // The day without a leading zero or blank, as the long date form has it.
    return strftimeText(local, "%A, %B ") + std::to_string(local.tm_mday) +
           strftimeText(local, ", %Y, %H:%M:%S");
}
