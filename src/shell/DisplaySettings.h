#pragma once
// How the program shows and stores pictures, shared by every document so that a change
// reaches the windows and movies already open.

#include "imagecore/ColourWeights.h"
#include "imagecore/DisplayContrast.h"

class CDocument;

struct DisplaySettings {
    // The weights of colour in grey: the application object loads and saves them, the
    // weights dialog edits them, and the documents hand them to every image and frame they
    // read.
    ColourWeights colourWeights;
    // Whether new movie files are AVI files through the H.264 encoder: the video document
    // loads and toggles it; the movies read it as each pass or recording starts.
    bool compressVideoOutput = false;
    // How grey images show: the image documents switch the stretch and step its levels,
    // the application object loads and saves the levels, and every table built for a
    // window or a bitmap reads it then, so an open window follows it at its next redraw.
    DisplayContrast displayContrast;
};

// The display settings of the program a document was made in.
DisplaySettings& displayOf(const CDocument& doc);
