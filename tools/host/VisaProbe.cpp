/*
 * Asks the bound VISA library directly about one resource, apart from any plug-in. Each probe
 * binds the functions afresh through BindVisaFunctions; when that fails, it returns with asked
 * false and the library's reason. ProbeSession opens the default resource manager and then the
 * resource, putting each status in the shared ProbeOutcome. Its destructor closes what was opened,
 * session before manager, so every return path of ProbeQuery releases both.
 */
#include "VisaProbe.h"

#include "VisaFunctions.h"

namespace zhost {

namespace {

// An instrument session of the tool's own, closed with its manager.
class ProbeSession {
public:
    // When the manager fails to open, the resource open is skipped and status keeps the manager's
    // failure; a zero handle marks anything not opened.
    ProbeSession(const zvds::VisaApi& f, const std::string& resource, ProbeOutcome& outcome)
        : m_f(f) {
        outcome.asked = true;
        outcome.status = f.openDefaultRM(&m_rm);
        if (outcome.status < VI_SUCCESS) {
            m_rm = 0;
            return;
        }
        outcome.status = f.open(m_rm, resource.c_str(), VI_NO_LOCK, 0, &m_session);
        if (outcome.status < VI_SUCCESS) {
            m_session = 0;
        }
    }
    ~ProbeSession() {
        if (m_session != 0) {
            m_f.close(m_session);
        }
        if (m_rm != 0) {
            m_f.close(m_rm);
        }
    }
    ProbeSession(const ProbeSession&) = delete;
    ProbeSession& operator=(const ProbeSession&) = delete;

    ViSession Handle() const { return m_session; }

private:
    const zvds::VisaApi& m_f;
    ViSession m_rm = 0;
    ViSession m_session = 0;
};

}  // namespace

ProbeOutcome ProbeOpen(const std::string& resource) {
    ProbeOutcome outcome;
    zvds::VisaApi f{};
    if (BindVisaFunctions(f, outcome.library)) {
        // The session is built and destroyed in this block, so the resource is opened and closed
        // at once, and status is the result of the open.
        ProbeSession session(f, resource, outcome);
    }
    return outcome;
}

ProbeOutcome ProbeQuery(const std::string& resource, const std::string& query, uint32_t timeoutMs,
                        std::string& answer) {
    answer.clear();
    ProbeOutcome outcome;
    zvds::VisaApi f{};
    if (!BindVisaFunctions(f, outcome.library)) {
        return outcome;
    }
    ProbeSession session(f, resource, outcome);
    if (session.Handle() == 0) {
        return outcome;
    }
    const ViSession vi = session.Handle();
    ViUInt16 type = 0;
    // The statuses of these two calls are not kept. If reading the interface type fails, type
    // stays 0, so the query goes without a line feed.
    f.getAttribute(vi, VI_ATTR_INTF_TYPE, &type);
    f.setAttribute(vi, VI_ATTR_TMO_VALUE, timeoutMs);
    const std::string message = type == VI_INTF_ASRL ? query + "\n" : query;
    ViUInt32 count = 0;
    outcome.status = f.write(vi, reinterpret_cast<ViConstBuf>(message.data()),
                             static_cast<ViUInt32>(message.size()), &count);
    if (outcome.status < VI_SUCCESS) {
        return outcome;
    }
    char reply[512];
    count = 0;
    outcome.status = f.read(vi, reinterpret_cast<ViBuf>(reply), sizeof reply, &count);
    // The count is clamped to the buffer. Whatever arrived is kept even when the read failed, such
    // as part of a reply before a time-out.
    answer.assign(reply, count < sizeof reply ? count : sizeof reply);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.pop_back();
    }
    return outcome;
}

}  // namespace zhost
