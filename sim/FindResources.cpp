// viFindRsrc and viFindNext of the simulated VISA library: the resources that
// have an instrument, matched against a VISA search expression.
#include <map>
#include <mutex>
#include <regex>

#include "../core/VisaExpression.h"
#include "../core/VisaFind.h"
#include "Control.h"
#include "FindResources.h"
#include "Resources.h"
#include "SessionTable.h"

namespace zsim {

namespace {

// The matching resource names, and the index of the one viFindNext hands out next.
struct FindList {
    std::vector<std::string> names;
    size_t next = 0;
};

std::map<ViObject, FindList>& Lists() {
    // Keyed by the object number handed to the caller as the find list.
    static auto* lists = new std::map<ViObject, FindList>;  // outlives every static user
    return *lists;
}

// Holds the simulator's lock, which also guards the find lists.
struct Locked {
    // Released on every return path of the functions that hold it.
    Locked() { Lock(); }
    ~Locked() { Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

}  // namespace

bool CloseFindList(ViObject vi) {
    Locked locked;
    return Lists().erase(vi) != 0;
}

}  // namespace zsim

using namespace zsim;

#if defined(_WIN32)
#define ZSIM_VISA extern "C"
#else
#define ZSIM_VISA extern "C" __attribute__((visibility("default")))
#endif

ZSIM_VISA ViStatus ZVDS_VISA_CALL viFindRsrc(ViSession rm, const char* expression, ViFindList* list,
                                             ViUInt32* count, char description[]) {
    Locked locked;
    // The outputs are set to 0 first, so every failure leaves them at 0.
    if (list != nullptr) {
        *list = 0;
    }
    if (count != nullptr) {
        *count = 0;
    }
    if (!IsResourceManager(rm)) {
        return VI_ERROR_INV_OBJECT;
    }
    std::regex pattern;
    if (expression == nullptr || !zvds::VisaExpressionToRegex(expression, pattern)) {
        return VI_ERROR_INV_EXPR;
    }
    FindList found;
    for (const std::string& canonical : ResourceNames()) {
        // Every simulated instrument is an INSTR resource.
        const std::string name = canonical + "::INSTR";
        if (std::regex_match(name, pattern)) {
            found.names.push_back(name);
        }
    }
    if (found.names.empty()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    zvds::CopyFindName(found.names.front(), description);
    // The first name is returned here, so viFindNext starts at the second.
    found.next = 1;
    if (count != nullptr) {
        *count = static_cast<ViUInt32>(found.names.size());
    }
    // Without a list pointer, the names are dropped after giving the first name and the count.
    if (list != nullptr) {
        const ViObject id = NewObjectNumber();
        Lists()[id] = std::move(found);
        *list = id;
    }
    return VI_SUCCESS;
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viFindNext(ViFindList list, char description[]) {
    Locked locked;
    auto it = Lists().find(list);
    if (it == Lists().end()) {
        return VI_ERROR_INV_OBJECT;
    }
    FindList& found = it->second;
    // A list that has run out stays registered until CloseFindList erases it.
    if (found.next >= found.names.size()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    zvds::CopyFindName(found.names[found.next++], description);
    return VI_SUCCESS;
}
