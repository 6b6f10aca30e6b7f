#pragma once
// The narrow parts of the application context, as a set. Each document class declares
// the parts it, its views and its commands use (kContextParts, returned by its
// contextParts()); a derived class declares its base's set and what it adds. An accessor
// asked for a part its document's class did not declare reports a programming error
// (AppContext.h).

#include <initializer_list>

// One bit each; an accessor reaches one part (registrationsIfAny reaches Registrations).
enum class ContextPart : unsigned {
    Openers,            // openersOf
    ResultTables,       // resultTablesOf
    Devices,            // devicesOf
    Registrations,      // registrationsOf, registrationsIfAny
    Display,            // displayOf
    UserSettings,       // userSettingsOf
    SettingsStore,      // settingsStoreOf
    CaptureControl,     // captureControlOf
    UiMode,             // uiModeOf
    CurrentExamination, // currentExaminationOf
    SubjectDatabase,    // subjectDatabaseOf
};

class ContextParts {
public:
    constexpr ContextParts() = default;
    constexpr ContextParts(std::initializer_list<ContextPart> parts) {
        for (ContextPart part : parts)
            m_bits |= bit(part);
    }
    // The set CDocument::contextParts() hands over as its bits.
    static constexpr ContextParts fromBits(unsigned bits) {
        ContextParts parts;
        parts.m_bits = bits;
        return parts;
    }
    constexpr unsigned bits() const { return m_bits; }
    constexpr bool contains(ContextPart part) const { return (m_bits & bit(part)) != 0; }
    constexpr ContextParts operator|(ContextParts other) const { return fromBits(m_bits | other.m_bits); }
    friend constexpr bool operator==(ContextParts, ContextParts) = default;

private:
    static constexpr unsigned bit(ContextPart part) { return 1u << static_cast<unsigned>(part); }
    unsigned m_bits = 0;
};

// The part's name as the programming-error line says it ("display settings").
const char* contextPartName(ContextPart part);
