// An instrument that is nothing but queries and state, described as data: the
// query that answers its identity, settable properties (the command that sets
// one, the query that reads it, the values it takes) and the query that sends
// a channel's record as a binary block. One generic matcher serves every
// such table; a model supplies its table and its records.
//
// Each message is one command, matched whole (line end removed): a query or
// setter it does not know, or a value a property does not take, is ignored,
// and an ignored query gets no answer (the controller's read times out), as
// these instruments do.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Instrument.h"

namespace zsim {

class ZSIM_API TableInstrument : public Instrument {
public:
    struct Property {
        std::string name;    // how the model and tests call it: "pause", "CH1"
        std::string setter;  // the command, its value following: "PAU "; empty: read-only
        std::string getter;  // the query that reads it: "PAU?"; empty: write-only
        std::string reply;   // the getter's answer, "%" standing for the value: "PAU %\n"
        std::vector<std::string> values;  // what the setter takes; empty: anything
        // Or a form the setter's value must have (e.g. a number); null: none.
        bool (*accepts)(const std::string& value) = nullptr;
        std::string value;  // at power-on
    };

    struct Table {
        std::string identityQuery;  // "MODEL?": answered with Identity() and lineEnd
        std::string lineEnd;        // after every reply built from the table
        std::vector<Property> properties;
        std::string recordQuery;  // "WAV OUT ": followed by a channel, answered with RecordReply
    };

    // A property's value; empty for a name the table does not have.
    const std::string& PropertyValue(const std::string& name) const;
    // Sets a property as the instrument's own panel would: any value, whether
    // or not its setter command takes it. False for a name the table lacks.
    bool SetProperty(const std::string& name, std::string value);

protected:
    explicit TableInstrument(Table table);

    // The block the record query answers for `channel`; false: no answer.
    virtual bool RecordReply(const std::string& channel, std::string& block) const = 0;

    void Handle(const std::string& message) override;

private:
    const Property* Find(const std::string& name) const;

    Table m_table;
};

}  // namespace zsim
