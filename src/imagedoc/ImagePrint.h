#pragma once
// An image document printed on one page: a header of 24 lines in two columns (subject,
// examination, file, capture, calibration, print scale, print time, result, comments
// and notes), and under it the image at the largest whole-number scale that fits.
// What goes where is worked out here, without a printer; the view draws it.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/framework/Geometry.h"

class ISubjectDatabase;
class ZBasicDoc;

// The header's size: 24 lines in 2 columns.
inline constexpr int32_t kImagePrintHeaderLines = 24;
inline constexpr int32_t kImagePrintHeaderColumns = 2;

// Where the image lies on the page, in device pixels: scale device pixels per image
// pixel, the image's top left at origin.
struct ImagePrintPlacement {
    int32_t scale = 1;
    CPoint origin;
};
// The largest whole-number scale at which the image fits area (1 when even scale 1
// does not fit: the image is then clipped, not shrunk), centred across the area and
// starting at its top.
ImagePrintPlacement placeImageOnPage(const CRect& area, int32_t imageWidth, int32_t frameHeight);

// What the patients and exams tables say about the document's subject.
struct PrintSubject {
    bool patientFound = false;
    std::string subjectText = "NO SUBJECT"; // name and surname
    std::string comments = "NO DATABASE";   // the patient's comments, then the examination's
    std::string site;
};
// Looks the subject and examination up; without a database or a row the
// placeholders stay.
PrintSubject lookupPrintSubject(const ISubjectDatabase* db, const std::string& subjectId, int32_t examId);

// Everything the header prints.
struct ImagePrintFacts {
    std::string subjectId;
    int32_t examId = -1;
    int32_t saveCount = 0;
    PrintSubject subject;
    std::string pathName;
    std::string imagePath;
    int32_t captureTime = 0; // seconds since 1970; 0 when never set
    std::string captureSource;
    bool calibrated = false;
    double magx = 1.0, magy = 1.0;
    std::string units;
    double dpiX = 0.0, dpiY = 0.0; // the printer's pixels per inch
    int32_t scale = 1;             // device pixels per image pixel
    std::time_t printed = 0;
    std::string result;
    std::string notes;
};
// The document's side of the facts; the caller adds the database's, the printer's and the time.
ImagePrintFacts imagePrintFacts(const ZBasicDoc& doc);

// One text of the header: a field on its line, or a framed word-wrapped box from its
// line down to the header's bottom.
struct PrintHeaderItem {
    int32_t line = 0;
    int32_t column = 0;
    bool box = false;
    std::string text;
};
std::vector<PrintHeaderItem> imagePrintHeader(const ImagePrintFacts& facts);

// The long local date and time, "Tuesday, March 14, 1995, 12:41:29".
std::string printDateTime(std::time_t t);
