#pragma once
// An image view's document printed on one page: the header, then the image and its
// overlays at the largest whole-number scale that fits. The printer, a PDF file and
// the print preview all draw through printImagePage.

#include <ctime>

#include "imagedoc/ImagePrint.h"

class QPainter;
class QPrinter;
class QRect;
class ZBasicView;

// Draws the page into page (device pixels of a device of dpiX x dpiY pixels per inch),
// printed at 'now'. Returns where the image went (scale 1 at the page's top left
// without an image).
ImagePrintPlacement printImagePage(ZBasicView& view, QPainter& painter, const QRect& page, double dpiX,
                                   double dpiY, std::time_t now);

// The program's printer (the one Print Setup sets up), or one of our own without it.
QPrinter& imagePrinter();
// Drops our own printer; the next imagePrinter without the program's makes a new one.
void forgetOwnPrinter();

// One page on the printer (or into its PDF file); false, with a message, when it cannot
// be opened.
bool printImageView(ZBasicView& view, QPrinter& printer);
