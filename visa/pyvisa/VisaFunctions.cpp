// The VISA functions of libzvds_pyvisa.so, under their standard names and
// signatures, each one call into the bridge with the interpreter lock held.
// A Python failure becomes an error status (its text is kept for
// zvdsPyvisaLastError); nothing escapes to the caller.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FindLists.h"
#include "PythonBridge.h"
#include "SerialNames.h"
#include "Visa.h"

typedef char ViChar;
typedef const char* ViConstString;
typedef ViObject ViFindList;

// C linkage and default visibility, so that these names are exported under their standard spelling
// even when the rest of the library is built hidden.
#define ZPYVISA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr ViStatus kSystemError = static_cast<ViStatus>(0xBFFF0000u);  // VI_ERROR_SYSTEM_ERROR
constexpr size_t kFindBufferLength = 256;                              // VI_FIND_BUFLEN

// Adapts getenv to the lookup signature that SerialNames takes.
const char* Environment(const char* name) {
    return getenv(name);
}

// Status of a call whose Python side failed or could not start.
ViStatus Failed(const zpyvisa::PythonCall& python, ViStatus whenRaised) {
    // When the interpreter or the bridge never started, every call reports
    // VI_ERROR_LIBRARY_NFOUND; otherwise it reports the caller's status for a raised exception.
    return python.Ready() ? whenRaised : VI_ERROR_LIBRARY_NFOUND;
}

// Reads (integer, status) into the two outputs; false when the reply has
// another shape.
bool TakeNumberAndStatus(PyObject* reply, long long& number, ViStatus& status) {
    // The reply must be a two-item tuple of a long long and an int: (5, 0) gives number 5 and
    // status 0.
    int code = 0;
    if (!PyArg_ParseTuple(reply, "Li", &number, &code)) {
        PyErr_Clear();
        zpyvisa::RecordError("unexpected reply from the bridge");
        return false;
    }
    status = code;
    return true;
}

ViStatus TakeStatus(PyObject* reply) {
    // A reply that is not an int, or does not fit a long, sets a Python error. That error is
    // cleared and becomes kSystemError without being recorded.
    const long code = PyLong_AsLong(reply);
    if (code == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        return kSystemError;
    }
    return static_cast<ViStatus>(code);
}

void CopyName(const std::string& name, ViChar* out) {
    if (out == nullptr) {
        return;
    }
    // The name is cut to 255 characters plus the terminator, to fit the 256-byte VISA buffer: a
    // 300-character name keeps its first 255.
    const size_t n = name.size() < kFindBufferLength - 1 ? name.size() : kFindBufferLength - 1;
    memcpy(out, name.data(), n);
    out[n] = '\0';
}

}  // namespace

ZPYVISA_EXPORT ViStatus viOpenDefaultRM(ViSession* rm) {
    zpyvisa::PythonCall python;
    PyObject* reply = python.Call("open_default_rm", "()");
    if (reply == nullptr) {
        return Failed(python, kSystemError);
    }
    long long session = 0;
    // Remains kSystemError when the reply has the wrong shape, and *rm is written only after a
    // good parse.
    ViStatus status = kSystemError;
    if (TakeNumberAndStatus(reply, session, status) && rm != nullptr) {
        *rm = static_cast<ViSession>(session);
    }
    Py_DECREF(reply);
    return status;
}

ZPYVISA_EXPORT ViStatus viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                               ViSession* vi) {
    // Refused before the interpreter is started.
    if (name == nullptr) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    const std::string resource = zpyvisa::ToPyvisaName(name, Environment);
    zpyvisa::PythonCall python;
    // Sessions and the timeout are widened to unsigned long for Py_BuildValue's "k".
    PyObject* reply = python.Call("open", "(ksIk)", static_cast<unsigned long>(rm),
                                  resource.c_str(), mode, static_cast<unsigned long>(timeout));
    if (reply == nullptr) {
        // A port that cannot be opened raises from pyserial.
        return Failed(python, VI_ERROR_RSRC_NFOUND);
    }
    long long session = 0;
    ViStatus status = kSystemError;
    if (TakeNumberAndStatus(reply, session, status) && vi != nullptr) {
        *vi = static_cast<ViSession>(session);
    }
    Py_DECREF(reply);
    return status;
}

ZPYVISA_EXPORT ViStatus viClose(ViObject vi) {
    // Find-list handles are checked first. Any other handle goes to the bridge as a session.
    if (zpyvisa::CloseFindList(vi)) {
        return VI_SUCCESS;
    }
    zpyvisa::PythonCall python;
    PyObject* reply = python.Call("close", "(k)", static_cast<unsigned long>(vi));
    if (reply == nullptr) {
        return Failed(python, kSystemError);
    }
    const ViStatus status = TakeStatus(reply);
    Py_DECREF(reply);
    return status;
}

ZPYVISA_EXPORT ViStatus viGetAttribute(ViObject vi, ViAttr attr, void* value) {
    zpyvisa::PythonCall python;
    PyObject* reply = python.Call("get_attribute", "(kk)", static_cast<unsigned long>(vi),
                                  static_cast<unsigned long>(attr));
    if (reply == nullptr) {
        return Failed(python, kSystemError);
    }
    int code = 0;
    int width = -1;
    PyObject* state = nullptr;
    ViStatus status = kSystemError;
    // The reply is a status, a width and the value, the value being borrowed from the reply. A
    // width of 0 means text, a negative width means unknown, and otherwise the width is the byte
    // size.
    if (!PyArg_ParseTuple(reply, "iiO", &code, &width, &state)) {
        PyErr_Clear();
        zpyvisa::RecordError("unexpected reply from the bridge");
    } else if (code < 0 || value == nullptr) {
        status = code;
    } else if (width == 0) {
        const char* text = PyUnicode_AsUTF8(state);
        if (text == nullptr) {
            PyErr_Clear();
        } else {
            CopyName(text, static_cast<ViChar*>(value));
            status = code;
        }
    } else if (width < 0) {
        // Without its width the caller's variable cannot be written safely.
        status = VI_ERROR_NSUP_ATTR;
    } else {
        // The value at the attribute's own width, as the caller declared it.
        const unsigned long long bits = PyLong_AsUnsignedLongLongMask(state);
        if (PyErr_Occurred()) {
            PyErr_Clear();
        } else {
            status = code;
            // Each value is truncated to its width: width 2 with 0x12345 writes 0x2345. Any width
            // other than 1, 2 or 4 writes eight bytes.
            if (width == 1) {
                const ViByte v = static_cast<ViByte>(bits);
                memcpy(value, &v, sizeof v);
            } else if (width == 2) {
                const ViUInt16 v = static_cast<ViUInt16>(bits);
                memcpy(value, &v, sizeof v);
            } else if (width == 4) {
                const ViUInt32 v = static_cast<ViUInt32>(bits);
                memcpy(value, &v, sizeof v);
            } else {
                const uint64_t v = bits;
                memcpy(value, &v, sizeof v);
            }
        }
    }
    Py_DECREF(reply);
    return status;
}

ZPYVISA_EXPORT ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
    zpyvisa::PythonCall python;
    // The attribute value travels as an unsigned long long ("K"), so all 64 bits reach the bridge.
    PyObject* reply =
        python.Call("set_attribute", "(kkK)", static_cast<unsigned long>(vi),
                    static_cast<unsigned long>(attr), static_cast<unsigned long long>(value));
    if (reply == nullptr) {
        return Failed(python, kSystemError);
    }
    const ViStatus status = TakeStatus(reply);
    Py_DECREF(reply);
    return status;
}

ZPYVISA_EXPORT ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32* received) {
    // Set to zero first, so that every failure path reports zero bytes.
    if (received != nullptr) {
        *received = 0;
    }
    zpyvisa::PythonCall python;
    PyObject* reply = python.Call("read", "(kk)", static_cast<unsigned long>(vi),
                                  static_cast<unsigned long>(count));
    if (reply == nullptr) {
        return Failed(python, kSystemError);
    }
    const char* data = nullptr;
    Py_ssize_t length = 0;
    int code = 0;
    ViStatus status = kSystemError;
    // With PY_SSIZE_T_CLEAN the length is a Py_ssize_t. The data pointer belongs to the reply, so
    // it is copied out before Py_DECREF.
    if (!PyArg_ParseTuple(reply, "y#i", &data, &length, &code)) {
        PyErr_Clear();
        zpyvisa::RecordError("unexpected reply from the bridge");
    } else {
        // The bytes of a partial read too: a time-out keeps what arrived.
        size_t n = static_cast<size_t>(length);
        // Capped at `count`, so a longer reply cannot run past `buf`: a reply of 12 bytes with
        // count 10 copies 10, and the other 2 are dropped.
        if (n > count) {
            n = count;
        }
        if (n > 0 && buf != nullptr) {
            memcpy(buf, data, n);
        }
        if (received != nullptr) {
            *received = static_cast<ViUInt32>(n);
        }
        status = code;
    }
    Py_DECREF(reply);
    return status;
}

ZPYVISA_EXPORT ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32* written) {
    if (written != nullptr) {
        *written = 0;
    }
    zpyvisa::PythonCall python;
    // A null buffer is sent as an empty byte string of length 0, so Py_BuildValue never reads
    // through null.
    const char* bytes = buf != nullptr ? reinterpret_cast<const char*>(buf) : "";
    PyObject* reply = python.Call("write", "(ky#)", static_cast<unsigned long>(vi), bytes,
                                  static_cast<Py_ssize_t>(buf != nullptr ? count : 0));
    if (reply == nullptr) {
        return Failed(python, kSystemError);
    }
    long long n = 0;
    ViStatus status = kSystemError;
    if (TakeNumberAndStatus(reply, n, status) && written != nullptr) {
        *written = static_cast<ViUInt32>(n);
    }
    Py_DECREF(reply);
    return status;
}

ZPYVISA_EXPORT ViStatus viFlush(ViSession vi, ViUInt16 mask) {
    zpyvisa::PythonCall python;
    PyObject* reply = python.Call("flush", "(kI)", static_cast<unsigned long>(vi),
                                  static_cast<unsigned int>(mask));
    if (reply == nullptr) {
        return Failed(python, kSystemError);
    }
    const ViStatus status = TakeStatus(reply);
    Py_DECREF(reply);
    return status;
}

ZPYVISA_EXPORT ViStatus viFindRsrc(ViSession rm, ViConstString expression, ViFindList* list,
                                   ViUInt32* count, ViChar* description) {
    if (count != nullptr) {
        *count = 0;
    }
    // The set devices are joined, each one ending in a newline, for example
    // "ASRL/dev/ttyUSB0::INSTR\n", and sent for the bridge to add to its search.
    std::string named;
    for (const std::string& name : zpyvisa::NamedSerialDevices(Environment)) {
        named += name + "\n";
    }
    zpyvisa::PythonCall python;
    PyObject* reply = python.Call("find_resources", "(kss)", static_cast<unsigned long>(rm),
                                  expression != nullptr ? expression : "?*::INSTR", named.c_str());
    if (reply == nullptr) {
        return Failed(python, kSystemError);
    }
    int code = 0;
    PyObject* names = nullptr;
    ViStatus status = kSystemError;
    std::vector<std::string> found;
    // The "O" item is checked as a list. Items that are not strings are skipped, and the others
    // are mapped back to their ASRLn names.
    if (!PyArg_ParseTuple(reply, "iO", &code, &names) || !PyList_Check(names)) {
        PyErr_Clear();
        zpyvisa::RecordError("unexpected reply from the bridge");
    } else {
        status = code;
        for (Py_ssize_t i = 0; i < PyList_Size(names); ++i) {
            const char* text = PyUnicode_AsUTF8(PyList_GetItem(names, i));
            if (text == nullptr) {
                PyErr_Clear();
                continue;
            }
            found.push_back(zpyvisa::FromPyvisaName(text, Environment));
        }
    }
    Py_DECREF(reply);
    // An error status returns with no list opened. A success or a warning goes on.
    if (status < 0) {
        return status;
    }
    // An empty result is VI_ERROR_RSRC_NFOUND even when the bridge reported success. *count stays
    // 0 and *list is not written.
    if (found.empty()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    CopyName(found.front(), description);
    if (count != nullptr) {
        *count = static_cast<ViUInt32>(found.size());
    }
    // The stored list holds every name, the first included, and NextInFindList begins at the
    // second.
    const ViFindList id = zpyvisa::OpenFindList(found);
    if (list != nullptr) {
        *list = id;
    }
    return status;
}

ZPYVISA_EXPORT ViStatus viFindNext(ViFindList list, ViChar* description) {
    std::string name;
    const ViStatus status = zpyvisa::NextInFindList(list, name);
    // On failure the description buffer is left untouched.
    if (status >= 0) {
        CopyName(name, description);
    }
    return status;
}

// The text of the last Python failure, for a trace; returns its length.
ZPYVISA_EXPORT ViUInt32 zvdsPyvisaLastError(char* text, ViUInt32 size) {
    // With a null buffer or a size of 0 this returns the full length, as a size query. Otherwise
    // it copies at most size-1 characters plus a terminator: a 20-character error with size 8
    // gives 7 characters and returns 7.
    const std::string error = zpyvisa::LastError();
    if (text == nullptr || size == 0) {
        return static_cast<ViUInt32>(error.size());
    }
    const size_t n = error.size() < size - 1 ? error.size() : size - 1;
    memcpy(text, error.data(), n);
    text[n] = '\0';
    return static_cast<ViUInt32>(n);
}
