/*
 * Carries out the header's rules for repeated boxes. A Handling object installs the PeerMessageUi
 * as the current Ui for one message and restores the previous Ui when it is destroyed. In between,
 * MessageBox decides for each box whether to ask, show, skip or refuse. The m_shown and
 * m_cancelled sets last across messages until endBurst.
 */
#include "platform/ipc/PeerMessageUi.h"

#include "platform/base/Log.h"

namespace ipc {

namespace {

constexpr const char* kCancelled = "cancelled by the user";

} // namespace

PeerMessageUi::Handling::Handling(PeerMessageUi& peerUi, const std::string& message, Refuse refuse)
    : m_peerUi(peerUi), m_previous(&ui()) {
    peerUi.m_inner = m_previous;
    peerUi.m_message = message;
    peerUi.m_refuse = std::move(refuse);
    // Cleared for each message, so each message can report one refusal of its own.
    peerUi.m_refused = false;
    setUi(&peerUi);
}

PeerMessageUi::Handling::~Handling() {
    setUi(m_previous);
    m_peerUi.m_inner = nullptr;
    m_peerUi.m_message.clear();
    m_peerUi.m_refuse = nullptr;
}

void PeerMessageUi::refuse(const std::string& text) {
    // Only the first refusal of a message reaches the sender.
    if (m_refused) return;
    m_refused = true;
    if (m_refuse) m_refuse(text);
}

int PeerMessageUi::MessageBox(const std::string& text, unsigned flags, const std::string& caption) {
    // Boxes raised while one of ours is up, or outside any Handling, go straight through with no
    // refusal or suppression.
    if (m_showing > 0 || m_inner == nullptr) return inner().MessageBox(text, flags, caption);
    const unsigned type = flags & MB_TYPEMASK;
    if (type != MB_OK) {
        // Cancel to a peer's request stands for the rest of the burst: the requests that
        // piled up meanwhile are not asked again one by one.
        const bool canCancel = type == MB_OKCANCEL || type == MB_YESNOCANCEL || type == MB_RETRYCANCEL;
        if (canCancel && m_cancelled.count(m_message) != 0) {
            LogPrintf("ipc: %s: cancelled as before: %s\n", m_message.c_str(), text.c_str());
            refuse(kCancelled);
            return IDCANCEL;
        }
        const int answer = showInner(text, flags, caption);
        if (canCancel && answer == IDCANCEL) {
            m_cancelled.insert(m_message);
            refuse(kCancelled);
        }
        return answer;
    }
    // The refusal goes out even when the box is then suppressed below.
    if ((flags & MB_NOTE) == 0) refuse(text);
    if (!m_shown.insert(m_message).second) {
        ++m_suppressed;
        LogPrintf("ipc: %s: not shown again: %s\n", m_message.c_str(), text.c_str());
        return IDOK;
    }
    LogPrintf("ipc: %s: shown: %s\n", m_message.c_str(), text.c_str());
    return showInner(text, flags, caption);
}

int PeerMessageUi::showInner(const std::string& text, unsigned flags, const std::string& caption) {
    ++m_showing;
    // The guard lowers m_showing even if the inner box throws.
    struct Shown {
        int& depth;
        ~Shown() { --depth; }
    } shown{m_showing};
    return m_inner->MessageBox(text, flags, caption);
}

} // namespace ipc
