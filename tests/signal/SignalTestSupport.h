#pragma once
// Helpers of the signal model tests: hand-made archive bytes, store and load
// through memory archives, and a catcher for the texts the vectors write to
// standard error and the program log.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/Archive.h"
#include "signal/CdataVect.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

std::string hexOf(const std::vector<uint8_t>& bytes);

template <class F> std::vector<uint8_t> storeWith(F&& write) {
    CMemStream stream;
    {
        CArchive ar(stream, CArchive::store);
        write(ar);
        ar.Close();
    }
    return stream.bytes();
}

// Runs read over the bytes; fails the test when it leaves bytes unread.
template <class F> void loadWith(const std::vector<uint8_t>& bytes, F&& read, bool expectAllRead = true) {
    CMemStream stream(bytes);
    CArchive ar(stream, CArchive::load);
    read(ar);
    if (expectAllRead) {
        EXPECT_EQ(ar.remaining(), 0u) << "bytes left unread";
    }
}

class ZZTrace;
// A wrapping trace of doubles holding the values, its head at head.
std::unique_ptr<ZZTrace> traceOf(const std::vector<double>& values, uint32_t head = 0);
// The trace's samples in storage order.
std::vector<double> samples(const ZZTrace& t);

// One trace read through its class record; fails the test when bytes are left unread.
std::unique_ptr<ZZTrace> loadTrace(const std::vector<uint8_t>& bytes);

// The cause of the archive error that loading the bytes as one object raises
// (none when it loads); whatever loads is deleted.
CArchiveException::Cause loadFailure(const std::vector<uint8_t>& bytes, const CRuntimeClass* expected);

// The eight element type codes and their class names, in code order.
struct ElementClass {
    int32_t code;
    const char* name;
    uint16_t elemSize;
};
extern const ElementClass kElementClasses[8];

std::unique_ptr<CdataVect> makeVect(int32_t code, uint32_t n);
// Every element of a vector as double (count x width elements).
std::vector<double> valuesOf(const CdataVect& v);
// A double vector holding the values.
std::unique_ptr<CdataVect> doubles(const std::vector<double>& values);

// Catches what the model writes to standard error and to the program log
// while it lives (the log goes to a file of its own folder).
class TextCatcher {
public:
    TextCatcher();
    ~TextCatcher();
    TextCatcher(const TextCatcher&) = delete;
    TextCatcher& operator=(const TextCatcher&) = delete;
    // Standard error so far (ends the capture: call once).
    std::string stderrText();
    std::string logText() const;

private:
    TempDir m_dir;
    std::string m_savedLogName;
    bool m_savedLogEnabled;
    bool m_capturing = true;
};
