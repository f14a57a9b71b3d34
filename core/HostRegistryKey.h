// Where the host looks for its waveform sources: one key per plug-in family
// under HKEY_LOCAL_MACHINE. The plug-ins write their entries there and the
// tool reads them back, so both take the path from here.
#pragma once

// The pieces as literals, so that the whole path is made of them.
#define ZVDS_HOST_BASE_KEY_ "Software\\Morvane"
#define ZVDS_HOST_SCOPES_SUBKEY_ "Lumetra\\1.0\\Vesk\\Scopes"

namespace zvds {

// The key under HKEY_LOCAL_MACHINE that registration starts from.
constexpr char kHostBaseKey[] = ZVDS_HOST_BASE_KEY_;
// The families' parent, below kHostBaseKey.
constexpr char kHostScopesSubKey[] = ZVDS_HOST_SCOPES_SUBKEY_;
// The same as one path under HKEY_LOCAL_MACHINE.
constexpr char kHostScopesKey[] = ZVDS_HOST_BASE_KEY_ "\\" ZVDS_HOST_SCOPES_SUBKEY_;

}  // namespace zvds

#undef ZVDS_HOST_BASE_KEY_
#undef ZVDS_HOST_SCOPES_SUBKEY_
