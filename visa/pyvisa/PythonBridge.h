// The embedded interpreter behind libzvds_pyvisa.so: started once, on the
// first call, with the bridge module (bridge.py) imported into it.
#pragma once

// Sizes of "y#" and friends are Py_ssize_t.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

namespace zpyvisa {

// Holds the interpreter lock for one VISA call; `Ready()` is false when the
// interpreter or pyvisa-py could not be started (the reason is LastError()).
class PythonCall {
public:
    PythonCall();
    ~PythonCall();
    PythonCall(const PythonCall&) = delete;
    PythonCall& operator=(const PythonCall&) = delete;

    bool Ready() const { return m_ready; }
    // Calls bridge.<function>(args...) built with Py_BuildValue's `format`.
    // Null after a Python exception, which is then recorded as the last
    // error and cleared.
    PyObject* Call(const char* function, const char* format, ...);

private:
    bool m_ready;
    PyGILState_STATE m_state;
};

// The text of the last Python failure ("" when there was none), one line.
std::string LastError();
// Records a failure that was found outside Python (a reply of the wrong shape).
void RecordError(const std::string& text);

}  // namespace zpyvisa
