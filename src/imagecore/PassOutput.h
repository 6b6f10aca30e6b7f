#pragma once
// An output file written beside its target and moved over it only once complete, so a
// failed or abandoned write leaves whatever file was there as it was. Processing passes,
// AVI exports and H.264 recordings all write their files through it.

#include <string>

#include "platform/base/NameClaim.h"

class CPassOutput {
public:
    CPassOutput() = default;
    // An output never committed is discarded.
    ~CPassOutput();
    CPassOutput(const CPassOutput&) = delete;
    CPassOutput& operator=(const CPassOutput&) = delete;

    // The name with its extension (the text after the last ".") replaced by ext.
    static std::string withExtension(const std::string& name, const std::string& ext);
    // The name a pass writes to when it may not take the one it was given: the stem of base
    // plus the first letter A..Z, a..z that names no file yet, plus ext, claimed (path(0)).
    // Nothing is claimed when all 52 exist, so that none of them is ever written over.
    static NameClaim claimFreeName(const std::string& base, const std::string& ext);

    // Creates the temporary file beside target ("<target>.part" and six characters: two
    // outputs for one target never share it), with the rights the target has, or a new
    // file's. False, with error() saying why, when it cannot be created.
    bool begin(const std::string& target);
    bool isOpen() const { return !m_temp.empty(); }
    // Kept after commit() and discard(), until the next begin().
    const std::string& target() const { return m_target; }
    // Where the output is written until commit().
    const std::string& temp() const { return m_temp; }
    // Moves the written temporary over the target. False, with error() saying why, when
    // that fails or the target is a claimed name someone else's file took; the temporary
    // is removed then and the target is as it was.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void discard();
    const std::string& error() const { return m_error; }

private:
    std::string m_target;
    std::string m_temp;
    std::string m_error;
};

// Moves a finished file into place; a rename cannot cross file systems, a copy can.
bool moveFileOver(const std::string& from, const std::string& to);
