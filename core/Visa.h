// The part of the VISA I/O library that the plug-ins and the simulator use:
// types with the widths of the vendors' binary interface, and standard values.
#pragma once

#include <cstdint>

#if defined(_WIN32)
// __stdcall matches the calling convention of the vendors' Windows VISA libraries, so the function
// pointer types below can call their exports; other platforms use the default convention.
#define ZVDS_VISA_CALL __stdcall
#else
#define ZVDS_VISA_CALL
#endif

// Fixed-width typedefs keep each type the size of the VISA binary interface whatever the
// compiler's int and long are; ViSession and ViObject are 32-bit handles, not pointers.
typedef uint32_t ViUInt32;
typedef int32_t ViInt32;
typedef uint16_t ViUInt16;
typedef uint8_t ViByte;
// ViBoolean is 16 bits wide; only VI_FALSE and VI_TRUE below are defined for it.
typedef uint16_t ViBoolean;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViUInt32 ViAttr;
typedef ViUInt32 ViAccessMode;
typedef ViByte* ViBuf;
typedef const ViByte* ViConstBuf;
typedef const char* ViConstRsrc;
// An attribute value is as wide as a pointer, as in the vendors' headers.
#if UINTPTR_MAX > 0xFFFFFFFFu
typedef uint64_t ViAttrState;
#else
// On 32-bit targets a pointer, and so an attribute value, fits in 32 bits.
typedef uint32_t ViAttrState;
#endif

// Completion and error codes.
constexpr ViStatus VI_SUCCESS = 0;
// Completion codes that carry a warning are positive, so a status below VI_SUCCESS is an error
// while these still count as success: a read that stopped at the termination character or filled
// the count.
constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
// Each error literal is above INT32_MAX, so the cast makes every error code a negative ViStatus.
constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000Eu);
constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011u);
constexpr ViStatus VI_ERROR_INV_RSRC_NAME = static_cast<ViStatus>(0xBFFF0012u);
constexpr ViStatus VI_ERROR_TMO = static_cast<ViStatus>(0xBFFF0015u);
constexpr ViStatus VI_ERROR_CLOSING_FAILED = static_cast<ViStatus>(0xBFFF0016u);
constexpr ViStatus VI_ERROR_NSUP_ATTR = static_cast<ViStatus>(0xBFFF001Du);
constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = static_cast<ViStatus>(0xBFFF001Eu);
constexpr ViStatus VI_ERROR_ATTR_READONLY = static_cast<ViStatus>(0xBFFF001Fu);
constexpr ViStatus VI_ERROR_IO = static_cast<ViStatus>(0xBFFF003Eu);
constexpr ViStatus VI_ERROR_RSRC_BUSY = static_cast<ViStatus>(0xBFFF0072u);
constexpr ViStatus VI_ERROR_LIBRARY_NFOUND = static_cast<ViStatus>(0xBFFF009Eu);
constexpr ViStatus VI_ERROR_CONN_LOST = static_cast<ViStatus>(0xBFFF00A6u);
constexpr ViStatus VI_ERROR_INTF_NUM_NCONFIG = static_cast<ViStatus>(0xBFFF00B2u);

// Attributes.
constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018;
// Timeout values are in milliseconds, with VI_TMO_IMMEDIATE and VI_TMO_INFINITE below as the
// special cases.
constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
constexpr ViAttr VI_ATTR_GPIB_READDR_EN = 0x3FFF001B;
constexpr ViAttr VI_ATTR_ASRL_BAUD = 0x3FFF0021;
constexpr ViAttr VI_ATTR_ASRL_DATA_BITS = 0x3FFF0022;
constexpr ViAttr VI_ATTR_ASRL_PARITY = 0x3FFF0023;
constexpr ViAttr VI_ATTR_ASRL_STOP_BITS = 0x3FFF0024;
constexpr ViAttr VI_ATTR_ASRL_FLOW_CNTRL = 0x3FFF0025;
constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038;
constexpr ViAttr VI_ATTR_ASRL_END_IN = 0x3FFF00B3;
constexpr ViAttr VI_ATTR_INTF_TYPE = 0x3FFF0171;
constexpr ViAttr VI_ATTR_INTF_NUM = 0x3FFF0176;
constexpr ViAttr VI_ATTR_GPIB_PRIMARY_ADDR = 0x3FFF0172;

// Attribute values.
constexpr ViUInt16 VI_INTF_GPIB = 1;
// The interface type numbers that InterfaceOf returns for each resource-name prefix.
constexpr ViUInt16 VI_INTF_VXI = 2;
constexpr ViUInt16 VI_INTF_GPIB_VXI = 3;
constexpr ViUInt16 VI_INTF_ASRL = 4;
constexpr ViUInt16 VI_INTF_PXI = 5;
constexpr ViUInt16 VI_INTF_TCPIP = 6;
constexpr ViUInt16 VI_INTF_USB = 7;
constexpr ViUInt16 VI_ASRL_PAR_NONE = 0;
// Stop bits are counted in tenths: 10 is one bit, 15 one and a half, 20 two.
constexpr ViUInt16 VI_ASRL_STOP_ONE = 10;
constexpr ViUInt16 VI_ASRL_STOP_ONE5 = 15;
constexpr ViUInt16 VI_ASRL_STOP_TWO = 20;
constexpr ViUInt16 VI_ASRL_FLOW_NONE = 0;
// The flow control values are distinct bits: 1, 2 and 4.
constexpr ViUInt16 VI_ASRL_FLOW_XON_XOFF = 1;
constexpr ViUInt16 VI_ASRL_FLOW_RTS_CTS = 2;
constexpr ViUInt16 VI_ASRL_FLOW_DTR_DSR = 4;
constexpr ViUInt16 VI_ASRL_END_NONE = 0;
constexpr ViUInt16 VI_ASRL_END_LAST_BIT = 1;
constexpr ViUInt16 VI_ASRL_END_TERMCHAR = 2;
constexpr ViBoolean VI_FALSE = 0;
constexpr ViBoolean VI_TRUE = 1;
constexpr ViAccessMode VI_NO_LOCK = 0;
constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
// All 32 bits set means waiting without limit; 0 means not waiting at all.
constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;
// viFlush masks: discard what has arrived and not been read.
constexpr ViUInt16 VI_READ_BUF_DISCARD = 4;
// The masks are separate bits and can be combined: both together are 4 | 64 = 68.
constexpr ViUInt16 VI_IO_IN_BUF_DISCARD = 64;

// The functions, with the signatures of the standard.
typedef ViStatus(ZVDS_VISA_CALL* ViOpenDefaultRMFn)(ViSession* rm);
typedef ViStatus(ZVDS_VISA_CALL* ViOpenFn)(ViSession rm, ViConstRsrc name, ViAccessMode mode,
                                           ViUInt32 timeout, ViSession* vi);
typedef ViStatus(ZVDS_VISA_CALL* ViCloseFn)(ViObject vi);
// viGetAttribute writes through a void pointer whose target width depends on the attribute, while
// viSetAttribute takes the value itself as the pointer-wide ViAttrState.
typedef ViStatus(ZVDS_VISA_CALL* ViGetAttributeFn)(ViObject vi, ViAttr attr, void* value);
typedef ViStatus(ZVDS_VISA_CALL* ViSetAttributeFn)(ViObject vi, ViAttr attr, ViAttrState value);
typedef ViStatus(ZVDS_VISA_CALL* ViReadFn)(ViSession vi, ViBuf buf, ViUInt32 count,
                                           ViUInt32* received);
typedef ViStatus(ZVDS_VISA_CALL* ViWriteFn)(ViSession vi, ViConstBuf buf, ViUInt32 count,
                                            ViUInt32* written);
typedef ViStatus(ZVDS_VISA_CALL* ViFlushFn)(ViSession vi, ViUInt16 mask);
