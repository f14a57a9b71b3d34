/*
 * Holds the per-session attribute store of the simulated VISA library. A fixed table gives each
 * known attribute its width, default, interface and read-only flag. NewInstrumentSession copies
 * the rows that apply to the session's interface into the session's attribute map. Get and
 * SetSessionAttribute accept only attributes found both in the table and in that map, so a GPIB
 * session refuses serial attributes. IsResourceManager and NewObjectNumber lock the State's
 * recursive mutex themselves; the other functions work on the State passed in.
 */
#include "SessionTable.h"

#include "ResourceName.h"

namespace zsim {

namespace {

// One row of kAttributes. Its width sets how many bytes GetSessionAttribute stores and the upper
// bound SetSessionAttribute allows.
struct AttributeInfo {
    ViAttr attribute;
    size_t width;  // bytes that viGetAttribute writes
    ViAttrState initial;
    ViUInt16 onlyFor;  // 0: every interface
    bool readOnly;
};

// Defaults as vendor libraries set them for a new session.
const AttributeInfo kAttributes[] = {
    {VI_ATTR_INTF_TYPE, 2, 0, 0, true},
    {VI_ATTR_INTF_NUM, 2, 0, 0, true},
    {VI_ATTR_TMO_VALUE, 4, 2000, 0, false},
    {VI_ATTR_TERMCHAR, 1, '\n', 0, false},
    {VI_ATTR_TERMCHAR_EN, 2, VI_FALSE, 0, false},
    {VI_ATTR_GPIB_READDR_EN, 2, VI_TRUE, VI_INTF_GPIB, false},
    {VI_ATTR_ASRL_BAUD, 4, 9600, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_DATA_BITS, 2, 8, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_PARITY, 2, VI_ASRL_PAR_NONE, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_STOP_BITS, 2, VI_ASRL_STOP_ONE, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_FLOW_CNTRL, 2, VI_ASRL_FLOW_NONE, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_END_IN, 2, VI_ASRL_END_TERMCHAR, VI_INTF_ASRL, false},
};

// A linear search of the table; null for an attribute the table lacks.
const AttributeInfo* FindAttribute(ViAttr attribute) {
    for (const AttributeInfo& info : kAttributes) {
        if (info.attribute == attribute) {
            return &info;
        }
    }
    return nullptr;
}

// The session and the description of one of its attributes; a status when
// there is no such session or the session has no such attribute.
ViStatus LookUpAttribute(State& s, ViObject vi, ViAttr attribute, Session*& session,
                         const AttributeInfo*& info) {
    session = FindSession(s, vi);
    if (session == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    info = FindAttribute(attribute);
    // Both checks are needed: the session map holds only the rows for its interface, so
    // VI_ATTR_ASRL_BAUD on a GPIB session is unsupported even though the table knows it.
    if (info == nullptr || session->attributes.count(attribute) == 0) {
        return VI_ERROR_NSUP_ATTR;
    }
    return VI_SUCCESS;
}

}  // namespace

Session* FindSession(State& s, ViObject vi) {
    auto it = s.sessions.find(vi);
    return it == s.sessions.end() ? nullptr : &it->second;
}

bool NewInstrumentSession(const std::string& canonical, ViSession manager, Session& session) {
    // InterfaceOf fills intfType and intfNum from the name; an empty or unparsable name gives no
    // session.
    if (canonical.empty() || !zvds::InterfaceOf(canonical, session.intfType, session.intfNum)) {
        return false;
    }
    session.manager = manager;
    session.resource = canonical;
    for (const AttributeInfo& info : kAttributes) {
        if (info.onlyFor == 0 || info.onlyFor == session.intfType) {
            session.attributes[info.attribute] = info.initial;
        }
    }
    // Replaces the table's 0 defaults with the interface type and number the name parsed to.
    session.attributes[VI_ATTR_INTF_TYPE] = session.intfType;
    session.attributes[VI_ATTR_INTF_NUM] = session.intfNum;
    return true;
}

ViAttrState AttributeOf(const Session& session, ViAttr attribute) {
    auto it = session.attributes.find(attribute);
    // An attribute the session lacks reads as 0.
    return it == session.attributes.end() ? 0 : it->second;
}

ViStatus GetSessionAttribute(State& s, ViObject vi, ViAttr attribute, void* value,
                             ViAttrState& read) {
    Session* session = nullptr;
    const AttributeInfo* info = nullptr;
    // Any nonzero status from the lookup is passed back as is; VI_SUCCESS is 0.
    if (const ViStatus status = LookUpAttribute(s, vi, attribute, session, info)) {
        return status;
    }
    // read always gets the full stored value. value, when given, gets it at the attribute's width:
    // one ViByte for VI_ATTR_TERMCHAR, a ViUInt32 for the timeout or baud rate.
    read = session->attributes[attribute];
    if (value != nullptr) {
        switch (info->width) {
            case 1:
                *static_cast<ViByte*>(value) = static_cast<ViByte>(read);
                break;
            case 2:
                *static_cast<ViUInt16*>(value) = static_cast<ViUInt16>(read);
                break;
            default:
                *static_cast<ViUInt32*>(value) = static_cast<ViUInt32>(read);
                break;
        }
    }
    return VI_SUCCESS;
}

ViStatus SetSessionAttribute(State& s, ViObject vi, ViAttr attribute, ViAttrState value) {
    Session* session = nullptr;
    const AttributeInfo* info = nullptr;
    if (const ViStatus status = LookUpAttribute(s, vi, attribute, session, info)) {
        return status;
    }
    if (info->readOnly) {
        return VI_ERROR_ATTR_READONLY;
    }
    // The two boolean attributes take only 0 or 1. Other 2-byte attributes take up to 0xFFFF and
    // 1-byte ones up to 0xFF, so a TERMCHAR of 256 is refused; 4-byte attributes take any value.
    const bool isBoolean = attribute == VI_ATTR_TERMCHAR_EN || attribute == VI_ATTR_GPIB_READDR_EN;
    if ((isBoolean && value > 1) || (info->width == 1 && value > 0xFF) ||
        (info->width == 2 && !isBoolean && value > 0xFFFF)) {
        return VI_ERROR_NSUP_ATTR_STATE;
    }
    session->attributes[attribute] = value;
    return VI_SUCCESS;
}

bool IsResourceManager(ViObject vi) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const Session* session = FindSession(s, vi);
    return session != nullptr && session->isManager;
}

ViObject NewObjectNumber() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Post-increment returns the current number and advances the counter, so a closed session's
    // number is not issued again.
    return s.nextSession++;
}

}  // namespace zsim
