/*
 * Records each raw message, then answers its command text with the scripted reply, if there is
 * one.
 */
#include "ScriptedInstrument.h"

namespace zsim {

void ScriptedInstrument::Handle(const std::string& message) {
    m_received.push_back(message);
    auto it = m_replies.find(CommandText(message));
    if (it != m_replies.end()) {
        Send(it->second);
    }
}

}  // namespace zsim
