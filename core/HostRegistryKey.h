// Where the host looks for its waveform sources: one key per plug-in family
// under HKEY_LOCAL_MACHINE. The plug-ins write their entries there and the
// tool reads them back, so both take the path from here.
#pragma once

namespace zvds {

// The key under HKEY_LOCAL_MACHINE that registration starts from.
constexpr char kHostBaseKey[] = "Software\\Morvane";
// The families' parent, below kHostBaseKey.
constexpr char kHostScopesSubKey[] = "Lumetra\\1.0\\Vesk\\Scopes";
// The same as one path under HKEY_LOCAL_MACHINE.
constexpr char kHostScopesKey[] = "Software\\Morvane\\Lumetra\\1.0\\Vesk\\Scopes";

}  // namespace zvds
