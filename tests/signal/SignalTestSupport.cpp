/*
 * Implements the shared test helpers: hex text of bytes, wrapping double traces built from values
 * and read back, loading one trace or the cause of a failed load, vectors made by element code,
 * and a catcher of standard error and log text. A gtest global environment registers the signal
 * classes before the tests run. TextCatcher swaps the global log name and switch for a file in its
 * own temporary folder, and puts the saved values back when it is destroyed.
 */
#include "SignalTestSupport.h"

#include <cstdio>

#include "platform/base/Log.h"
#include "signal/SignalClasses.h"
#include "signal/ZZTrace.h"

// Allocation failures are part of what these tests check: under
// AddressSanitizer a request beyond its limit must return null as malloc does.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

// The classes that only loading creates must be linked and registered; after
// static initialisation, when every runtime class exists.
class SignalClassesEnvironment : public testing::Environment {
public:
    void SetUp() override { RegisterSignalClasses(); }
};
// gtest takes ownership of the environment and runs its SetUp once before the first test.
testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new SignalClassesEnvironment);

} // namespace

const ElementClass kElementClasses[8] = {
    {1, "Cbyte1Vect", 1}, {2, "Cubyte1Vect", 1}, {3, "Cbyte2Vect", 2}, {4, "Cubyte2Vect", 2},
    {5, "Cbyte4Vect", 4}, {6, "Cubyte4Vect", 4}, {7, "CfloatVect", 4}, {8, "CdoubleVect", 8},
};

// Each byte becomes two upper-case hex digits and a space, so {0x0A, 0xFF} gives "0A FF "; the
// four-byte buffer holds those three characters and the terminator.
std::string hexOf(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

std::unique_ptr<ZZTrace> traceOf(const std::vector<double>& values, uint32_t head) {
    auto t = std::make_unique<ZZTrace>(SAMPLE_DOUBLE, uint32_t(values.size()));
    for (uint32_t i = 0; i < values.size(); ++i)
        t->data->set(i, values[i]);
    t->wrap = 1;
    t->head = head;
    return t;
}

std::vector<double> samples(const ZZTrace& t) {
    std::vector<double> v;
    for (uint32_t i = 0; i < t.data->count; ++i)
        v.push_back(t.data->getValue(i));
    return v;
}

// The archive's >> operator reads the class record and the object. The unique_ptr then takes the
// object over, and loadWith checks that every byte was used.
std::unique_ptr<ZZTrace> loadTrace(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<ZZTrace> t;
    loadWith(bytes, [&](CArchive& ar) {
        ZZTrace* p = nullptr;
        ar >> p;
        t.reset(p);
    });
    return t;
}

CArchiveException::Cause loadFailure(const std::vector<uint8_t>& bytes, const CRuntimeClass* expected) {
    CMemStream stream(bytes);
    CArchive ar(stream, CArchive::load);
    try {
        // Whatever object ReadObject returns is deleted at once, because only the exception's
        // cause matters; none means the load succeeded.
        delete ar.ReadObject(expected);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return CArchiveException::none;
}

std::unique_ptr<CdataVect> makeVect(int32_t code, uint32_t n) {
    return std::unique_ptr<CdataVect>(CdataVect::createByType(code, n));
}

std::vector<double> valuesOf(const CdataVect& v) {
    // The vector is sized count × width, with the product taken in size_t, and every element is
    // read by its flat index.
    std::vector<double> out(size_t(v.count) * v.width);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = v.getValue(uint32_t(i));
    return out;
}

std::unique_ptr<CdataVect> doubles(const std::vector<double>& values) {
    auto v = makeVect(SAMPLE_DOUBLE, uint32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v->set(uint32_t(i), values[i]);
    return v;
}

TextCatcher::TextCatcher() : m_savedLogName(theLogFileName), m_savedLogEnabled(theLogEnabled) {
    (void)kEnvironment;
    theLogFileName = m_dir.file("vantrel.log");
    theLogEnabled = true;
    testing::internal::CaptureStderr();
}

TextCatcher::~TextCatcher() {
    // gtest's capture must be ended once, so it is fetched here only when stderrText has not
    // already done so.
    if (m_capturing) testing::internal::GetCapturedStderr();
    theLogFileName = m_savedLogName;
    theLogEnabled = m_savedLogEnabled;
}

std::string TextCatcher::stderrText() {
    m_capturing = false;
    return testing::internal::GetCapturedStderr();
}

std::string TextCatcher::logText() const {
    // An absent log file reads as empty text.
    return m_dir.read("vantrel.log").value_or("");
}
