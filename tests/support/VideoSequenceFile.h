#pragma once
// A video document on disc for the video window tests: "seq.dvt" in a test folder over
// the recorded movie saved beside it as "seq.mve".

#include <string>

#include <gtest/gtest.h>

#include "imagecore/Movie.h"
#include "support/InContext.h"
#include "support/TempDir.h"
#include "video/DynaCapDoc.h"

// The path of the ".dvt"; frameCount (unless -1) is the document's frame count.
inline std::string writeVideoDocument(TempDir& dir, CZZMovie& movie, double fps, int32_t frameCount = -1) {
    const std::string mve = dir.file("seq.mve");
    EXPECT_TRUE(movie.save(mve.c_str(), 0, -1));
    InContext<CDynaCapDoc> doc;
    doc.m_bAutoDelete = false;
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.OpenMovie(mve), 1);
    doc.m_fps = fps;
    if (frameCount >= 0) doc.m_frameCount = frameCount;
    const std::string dvt = dir.file("seq.dvt");
    EXPECT_TRUE(doc.OnSaveDocument(dvt));
    doc.OnCloseDocument();
    return dvt;
}
