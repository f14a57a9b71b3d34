/*
 * Keeps each resource search's names in a map keyed by a handle of their own, with one mutex
 * guarding it, so any thread may open, walk or close a list. OpenFindList stores a copy of the
 * names, NextInFindList hands them out in order, and CloseFindList erases the list.
 */
#include "FindLists.h"

#include <map>
#include <mutex>

namespace zpyvisa {

namespace {

struct FindList {
    std::vector<std::string> names;
    // Starts at 1 because the search already returned the first name itself. A list with one name
    // therefore gives VI_ERROR_RSRC_NFOUND on the first walk.
    size_t next = 1;
};

std::mutex g_lock;
std::map<ViObject, FindList> g_lists;
// pyvisa-py numbers its sessions from 1000000 to 9999999.
ViObject g_nextHandle = 0x40000000u;

}  // namespace

ViObject OpenFindList(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Each list gets the next handle in turn, and handles are not reused.
    const ViObject handle = g_nextHandle++;
    g_lists[handle].names = names;
    return handle;
}

ViStatus NextInFindList(ViObject list, std::string& name) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto found = g_lists.find(list);
    if (found == g_lists.end()) {
        return VI_ERROR_INV_OBJECT;
    }
    FindList& entry = found->second;
    if (entry.next >= entry.names.size()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    name = entry.names[entry.next++];
    return VI_SUCCESS;
}

bool CloseFindList(ViObject list) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_lists.erase(list) != 0;
}

}  // namespace zpyvisa
