# The Python half of libzvds_pyvisa.so. Every function takes and returns plain
# integers, bytes and text, and calls pyvisa-py's own session objects rather
# than the library layer that turns statuses into exceptions, so that a
# status and the bytes of a partial read reach the C caller as pyvisa-py
# produced them.
import os

import pyvisa
from pyvisa import attributes, constants, errors, rname

_lib = pyvisa.ResourceManager("@py").visalib

VI_ERROR_INV_OBJECT = int(constants.StatusCode.error_invalid_object)
VI_ERROR_NSUP_ATTR = int(constants.StatusCode.error_nonsupported_attribute)

# Attribute types by the width a VISA caller's variable has.
_WIDTHS = {
    "ViUInt8": 1,
    "ViInt16": 2, "ViUInt16": 2, "ViBoolean": 2, "ViBool": 2,
    "ViInt32": 4, "ViUInt32": 4, "ViUint32": 4, "ViVersion": 4,
    "ViAccessMode": 4, "ViStatus": 4, "ViJobId": 4,
    "ViUInt64": 8, "ViBusAddress64": 8, "ViBusSize64": 8,
    "ViString": 0, "ViRsrc": 0,  # text
}
_SIGNED = {"ViInt16", "ViInt32", "ViStatus"}


def _instrument(session):
    """The session object of an instrument session, or None (the resource
    manager's session is the library itself)."""
    sess = _lib.sessions.get(session)
    return None if sess is None or sess is _lib else sess


def attribute_width(attribute):
    """Bytes of the attribute's value, 0 for text, -1 when unknown."""
    cls = attributes.AttributesByID.get(attribute)
    if cls is None:
        return -1
    return _WIDTHS.get(cls.visa_type, -1)


def open_default_rm():
    session, status = _lib.open_default_resource_manager()
    return int(session), int(status)


def open(rm, name, mode, timeout):
    if _lib.sessions.get(rm) is not _lib:
        return 0, VI_ERROR_INV_OBJECT
    try:
        session, status = _lib.open(rm, name, mode, timeout)
    except errors.VisaIOError as e:
        return 0, int(e.error_code)
    return int(session), int(status)


def close(session):
    sess = _lib.sessions.get(session)
    if sess is None:
        return VI_ERROR_INV_OBJECT
    if sess is _lib:
        return int(constants.StatusCode.success)
    status = int(sess.close())
    if status >= 0:
        # Forgotten, so that a later call on it is an invalid object rather
        # than an exception from a closed port.
        del _lib.sessions[session]
    return status


def read(session, count):
    sess = _instrument(session)
    if sess is None:
        return b"", VI_ERROR_INV_OBJECT
    data, status = sess.read(count)
    return bytes(data[:count]), int(status)


def write(session, data):
    sess = _instrument(session)
    if sess is None:
        return 0, VI_ERROR_INV_OBJECT
    written, status = sess.write(data)
    return int(written or 0), int(status)


def flush(session, mask):
    sess = _instrument(session)
    if sess is None:
        return VI_ERROR_INV_OBJECT
    return int(sess.flush(constants.BufferOperation(mask)))


def get_attribute(session, attribute):
    """(status, width, value): width as attribute_width, the value an integer
    or, for text attributes, text."""
    width = attribute_width(attribute)
    sess = _instrument(session)
    if sess is None:
        missing = session not in _lib.sessions
        return (VI_ERROR_INV_OBJECT if missing else VI_ERROR_NSUP_ATTR), width, 0
    value, status = sess.get_attribute(attribute)
    if width == 0:
        return int(status), width, str(value if value is not None else "")
    return int(status), width, int(value or 0)


def set_attribute(session, attribute, value):
    sess = _instrument(session)
    if sess is None:
        missing = session not in _lib.sessions
        return VI_ERROR_INV_OBJECT if missing else VI_ERROR_NSUP_ATTR
    width = attribute_width(attribute)
    if width > 0:
        bits = 8 * width
        value &= (1 << bits) - 1
        if attributes.AttributesByID[attribute].visa_type in _SIGNED and value >> (bits - 1):
            value -= 1 << bits
    return int(sess.set_attribute(attribute, value))


def find_resources(rm, expression, named):
    """pyvisa-py's search, and of the serial devices the user named (lines of
    `named`, which pyvisa-py does not list unless they are the system's own
    ports) those that exist and match."""
    if _lib.sessions.get(rm) is not _lib:
        return VI_ERROR_INV_OBJECT, []
    try:
        found = list(_lib.list_resources(rm, expression))
    except errors.VisaIOError as e:
        if e.error_code != constants.StatusCode.error_resource_not_found:
            return int(e.error_code), []
        found = []
    present = [n for n in named.splitlines() if os.path.exists(n[len("ASRL"):-len("::INSTR")])]
    found += [n for n in rname.filter(present, expression) if n not in found]
    if not found:
        return int(constants.StatusCode.error_resource_not_found), []
    return int(constants.StatusCode.success), found
