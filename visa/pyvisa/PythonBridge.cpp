#include "PythonBridge.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zpyvisa {

extern const char kBridgeSource[];

namespace {

std::once_flag g_started;
PyObject* g_bridge = nullptr;  // owned for the life of the process
std::mutex g_errorLock;
std::string g_lastError;

// The plug-ins load this library privately, and libpython with it; the
// interpreter's extension modules expect its symbols to be global.
void MakePythonGlobal() {
    Dl_info info = {};
    if (dladdr(reinterpret_cast<void*>(&Py_IsInitialized), &info) != 0 &&
        info.dli_fname != nullptr) {
        dlopen(info.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
    }
}

std::string Describe(PyObject* object) {
    if (object == nullptr) {
        return "";
    }
    PyObject* text = PyObject_Str(object);
    if (text == nullptr) {
        PyErr_Clear();
        return "?";
    }
    const char* utf8 = PyUnicode_AsUTF8(text);
    std::string result = utf8 != nullptr ? utf8 : "?";
    if (utf8 == nullptr) {
        PyErr_Clear();
    }
    Py_DECREF(text);
    return result;
}

// Takes the pending Python exception as the last error; GIL held.
void RecordPythonError(const char* where) {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    std::string text = where;
    text += ": ";
    if (type != nullptr) {
        PyObject* name = PyObject_GetAttrString(type, "__name__");
        text += name != nullptr ? Describe(name) : "exception";
        Py_XDECREF(name);
        PyErr_Clear();
        const std::string detail = Describe(value);
        if (!detail.empty()) {
            text += ": " + detail;
        }
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    RecordError(text);
}

void Start() {
    MakePythonGlobal();
    const bool ours = !Py_IsInitialized();
    if (ours) {
        // Isolated: no environment, no user site, and the host keeps its own
        // signal handlers.
        PyConfig config;
        PyConfig_InitIsolatedConfig(&config);
#ifdef ZVDS_PYTHON_EXECUTABLE
        // The interpreter this library was built against, so that its standard
        // library and site packages are found whatever python3 is on PATH.
        PyConfig_SetBytesString(&config, &config.program_name, ZVDS_PYTHON_EXECUTABLE);
#endif
        PyStatus status = Py_InitializeFromConfig(&config);
        PyConfig_Clear(&config);
        if (PyStatus_Exception(status)) {
            RecordError(std::string("cannot start Python: ") +
                        (status.err_msg != nullptr ? status.err_msg : "unknown"));
            return;
        }
    }
    PyGILState_STATE state = PyGILState_Ensure();
    PyObject* code = Py_CompileString(kBridgeSource, "zvds_pyvisa_bridge.py", Py_file_input);
    if (code != nullptr) {
        g_bridge = PyImport_ExecCodeModule("zvds_pyvisa_bridge", code);
        Py_DECREF(code);
    }
    if (g_bridge == nullptr) {
        RecordPythonError("cannot load pyvisa-py");
    }
    PyGILState_Release(state);
    if (ours) {
        // Py_InitializeFromConfig left this thread holding the lock.
        PyEval_SaveThread();
    }
}

}  // namespace

PythonCall::PythonCall() {
    std::call_once(g_started, Start);
    m_ready = g_bridge != nullptr;
    if (m_ready) {
        m_state = PyGILState_Ensure();
    }
}

PythonCall::~PythonCall() {
    if (m_ready) {
        PyGILState_Release(m_state);
    }
}

PyObject* PythonCall::Call(const char* function, const char* format, ...) {
    if (!m_ready) {
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    PyObject* arguments = Py_VaBuildValue(format, args);
    va_end(args);
    PyObject* result = nullptr;
    if (arguments != nullptr) {
        PyObject* callable = PyObject_GetAttrString(g_bridge, function);
        if (callable != nullptr) {
            result = PyObject_CallObject(callable, arguments);
            Py_DECREF(callable);
        }
        Py_DECREF(arguments);
    }
    if (result == nullptr) {
        RecordPythonError(function);
    }
    return result;
}

std::string LastError() {
    std::lock_guard<std::mutex> lock(g_errorLock);
    return g_lastError;
}

void RecordError(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_errorLock);
    g_lastError = text;
}

}  // namespace zpyvisa
