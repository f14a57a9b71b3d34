// Sessions of the simulated VISA library and their attributes: the defaults
// a vendor's library gives a new session, their widths, which are read-only.
#pragma once

#include <string>

#include "State.h"

namespace zsim {

// The session `vi`; null when there is none.
Session* FindSession(State& s, ViObject vi);

// An instrument session on `canonical`, with the attributes of its interface
// at their defaults; false when the name is on no interface.
bool NewInstrumentSession(const std::string& canonical, ViSession manager, Session& session);

// An attribute's value in a session; 0 when the session has none.
ViAttrState AttributeOf(const Session& session, ViAttr attribute);

// Reads the attribute into `value` at its width (viGetAttribute); a status
// when there is no such session or attribute.
ViStatus GetSessionAttribute(State& s, ViObject vi, ViAttr attribute, void* value,
                             ViAttrState& read);
// Sets it (viSetAttribute), refusing read-only attributes and values out of
// their range.
ViStatus SetSessionAttribute(State& s, ViObject vi, ViAttr attribute, ViAttrState value);

// Whether `vi` is an open default resource manager.
bool IsResourceManager(ViObject vi);
// A new object number; numbers are never reused.
ViObject NewObjectNumber();

}  // namespace zsim
