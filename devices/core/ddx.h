// Dialog data exchange and validation of the console's own field kinds: IPX network and
// node numbers in hexadecimal, IP addresses, Token-Ring ring numbers, port combo boxes,
// formatted fields, and the checks of NetWare, AppleTalk, zone and port names, required
// fields and the default communities. Each acts only in the direction of its exchange; an
// invalid field shows its message (one OK box), keeps its value and the focus, and ends the
// exchange through CDataExchange::Fail.
#pragma once
#include <cstdint>

#include "platform/ui/framework/framework.h"

class CIPAddress;

// ---- exchange routines ----

// A network number (host order) as eight hexadecimal digits; empty for 0. 0 and FFFFFFFF
// are refused when saving, an empty field stores 0.
void DDX_IPXNetwork(CDataExchange* dx, int id, DWORD& network);
// An IP address whose four bytes lie in memory in network order, as records keep them; an
// empty field stores 0.0.0.0. A text that does not read fails, with its message only when
// showMessage is set.
void DDX_IPAddress(CDataExchange* dx, int id, DWORD& address, BOOL showMessage);
// A ring number kept as its text: up to three hexadecimal digits, 1 to FFF, or empty.
// Shown padded with zeros to three digits, and empty when it is not a valid ring number.
void DDX_RingNumber(CDataExchange* dx, int id, CString& value);
// The port type code behind a port combo box (all ports, EtherTalk when present, serial
// ports 1 to 8).
void DDX_PortTypeCombo(CDataExchange* dx, int id, WORD& portType, BOOL etherTalk);
// Values described by a scanf/printf format: when loading the values follow the format,
// when saving pointers to them do. At most 63 characters are read; a text of which nothing
// converts fails silently. Text conversions of the format must carry a width: one without
// fails the exchange without reading the field.
void DDX_FormattedText(CDataExchange* dx, int id, LPCSTR format, ...);
// A network number of four bytes in network order; the empty text and zeros only are
// refused, as is FFFFFFFF.
void DDX_IPXNetworkBytes(CDataExchange* dx, int id, std::uint8_t* network);
// A node number of six bytes: exactly twelve hexadecimal digits, not all zero.
void DDX_IPXNode(CDataExchange* dx, int id, std::uint8_t* node);
// DDX_IPAddress with its message, after the control's own check (without its message).
void DDX_ValidatedIPAddress(CDataExchange* dx, int id, CIPAddress* window, DWORD& address);

// ---- validations (after the exchange of their field; when saving unless said) ----

// At most 47 characters (the edit is limited to that when loading) and none of
// "*\:,?;/ ~": the device name field holds 47 characters and a NUL.
void DDV_NetWareName(CDataExchange* dx, const CString& value);
// At most 47 characters and no blank.
void DDV_PortName(CDataExchange* dx, const CString& value);
void DDV_ZoneName(CDataExchange* dx, const CString& value);
// The control's text must not be empty; the message is messageId's, or the required-field
// message for 0.
void DDV_RequiredField(CDataExchange* dx, int id, UINT messageId);
void DDV_RequiredText(CDataExchange* dx, const CString& value);
// A row of the default community table: an empty name puts the default name (the string of
// defaultNameId) back into the control id and fails.
void DDV_Community(UINT defaultNameId, int id, CString& value, CDataExchange* dx);
// At most 32 characters (the edit is limited to that when loading) and none of "*=:@".
void DDV_AppleTalkName(CDataExchange* dx, const CString& value);
// 1 to 65279.
void DDV_AppleTalkNetwork(CDataExchange* dx, WORD network);
// The two texts must be equal, letter case included.
void DDV_SamePasswords(CDataExchange* dx, const CString& password, const CString& confirmation);

// ---- predicates ----

// Every character 0-9, a-f or A-F; TRUE for the empty text.
BOOL IsHexText(LPCSTR text);
// TRUE for the empty text and for a text of the digit 0 only.
BOOL IsAllZeroDigits(LPCSTR text);
// At most three hexadecimal digits, and empty or of a value 1 to FFF.
BOOL IsValidRingNumber(LPCSTR text);
// At most 32 characters and not the lone wildcard "*".
BOOL IsValidZoneName(const CString& name);
BOOL IsValidZoneNameText(LPCSTR text);
// None of "*=:@".
BOOL HasNoAppleTalkSpecialCharacters(const CString& name);
