#pragma once
// What the instrument monitor view's own commands compute, on the document and the view's
// chart logic, so that they run without a screen.

#include <cstdint>
#include <ctime>
#include <string>

class CMarker;
class ChartViewLogic;
class Ctav1Doc;
class IMarkerView;

// Save Image (F4): an image marker named after the time at the newest sample of the active
// trace; null without an active screen trace or when the main window did not take it.
CMarker* tav1SaveImageMarker(Ctav1Doc& doc, ChartViewLogic& logic, IMarkerView* view, std::time_t now);
// Bandwidth down (-1) or up (+1): when it changed, the CBV trace (else the spectrum) takes
// the new scale, half or twice its full scale. True when the bandwidth changed.
bool tav1ChangeBandwidth(Ctav1Doc& doc, ChartViewLogic& logic, int delta);
// Status line 5: "BW=%.2fkHz".
std::string tav1BandwidthStatus(const Ctav1Doc& doc);
// The monitor's time ruler counts the seconds since the run began (its "start" marker reads
// 0): the ruler's origin in pixels for the chart's scroll origin.
int32_t tav1TimeRulerOrigin(const Ctav1Doc& doc, const ChartViewLogic& logic, int32_t scrollOrigin);
// Status line 1 at the crosshair, counted as the ruler counts; empty while running.
std::string tav1XStatus(const Ctav1Doc& doc, const ChartViewLogic& logic);
