"""A plain PyVISA user's script against one served instrument: the device
path, the query that identifies it and the text its reply must hold."""
import sys

import pyvisa

path, query, expected = sys.argv[1:4]
rm = pyvisa.ResourceManager("@py")
scope = rm.open_resource("ASRL%s::INSTR" % path, read_termination="\n",
                         write_termination="\n", timeout=5000)
reply = scope.query(query)
if expected not in reply:
    sys.exit("%s answered %r to %s" % (path, reply, query))
# The same reply again as raw bytes, line end included.
scope.write(query)
raw = scope.read_raw()
if not raw.endswith(b"\n") or expected.encode() not in raw:
    sys.exit("%s: raw reply %r" % (path, raw))
scope.close()
print("ok", path, reply.strip())
