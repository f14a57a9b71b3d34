/*
 * Keeps the simulator's instrument models and serial ports in the shared State, keyed by canonical
 * resource name, and makes every change under the State's recursive mutex. A serial resource gets
 * two entries under the same name: one in the instruments map, and one in the ports map whose
 * SerialLine shares the same model. Removing the name clears both. Session lookups use the
 * resource name stored in the session.
 */
#include "Resources.h"

#include "ResourceName.h"

namespace zsim {

using zvds::CanonicalResource;

void AddInstrument(const std::string& resource, std::shared_ptr<Instrument> instrument) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const std::string canonical = CanonicalResource(resource);
    ViUInt16 type = 0, number = 0;
    // An ASRL name always takes the serial path, with LF after binary blocks, so each serial
    // instrument added here also gets a port. Adding a name that is already present replaces the
    // old model.
    if (zvds::InterfaceOf(canonical, type, number) && type == VI_INTF_ASRL) {
        AddSerialInstrument(canonical, std::move(instrument), Terminator::Lf);
        return;
    }
    s.instruments[canonical] = std::move(instrument);
}

void AddSerialInstrument(const std::string& resource, std::shared_ptr<Instrument> instrument,
                         Terminator terminator, ViUInt32 baud) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const std::string canonical = CanonicalResource(resource);
    SerialPort port;
    // The line and the instruments map share ownership of the model, so sessions and the line
    // reach the same object.
    port.line = std::make_shared<SerialLine>(instrument, terminator);
    port.baud = baud;
    // Assigning a fresh port drops any input still unread on a former port under this name.
    s.ports[canonical] = std::move(port);
    s.instruments[canonical] = std::move(instrument);
}

void RemoveInstrument(const std::string& resource) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.instruments.erase(CanonicalResource(resource));
    s.ports.erase(CanonicalResource(resource));
}

std::vector<std::string> ResourceNames() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    std::vector<std::string> names;
    for (const auto& entry : s.instruments) {
        names.push_back(entry.first);  // a std::map: already sorted
    }
    return names;
}

size_t PendingSerialInput(const std::string& resource) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto it = s.ports.find(CanonicalResource(resource));
    if (it == s.ports.end()) {
        return 0;
    }
    // Counts bytes that already arrived at the port plus replies the model queued but the line has
    // not collected yet. Pending() moves those replies onto the line.
    return it->second.input.size() + it->second.line->Pending();
}

Instrument* InstrumentOf(State& s, const Session& session) {
    auto it = s.instruments.find(session.resource);
    return it == s.instruments.end() ? nullptr : it->second.get();
}

SerialPort* PortOf(State& s, const Session& session) {
    // Checked first, so a session on another interface never matches a port, even one under the
    // same name.
    if (session.intfType != VI_INTF_ASRL) {
        return nullptr;
    }
    auto it = s.ports.find(session.resource);
    return it == s.ports.end() ? nullptr : &it->second;
}

}  // namespace zsim
