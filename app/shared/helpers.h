// Small helpers shared by the console's windows: address texts, dates, control placement,
// router port names and counted strings.
#pragma once
#include <cstdint>

#include "platform/ui/framework/framework.h"

void FormatIPAddress(const std::uint8_t* address, char* out);
BOOL ParseIPAddress(const CString& text, std::uint8_t* address);
void ClearIPAddress(std::uint8_t* address);
void FormatIPXNetwork(const std::uint8_t* network, char* out);
BOOL ParseIPXNetwork(const CString& text, std::uint8_t* network);
void FormatIPXNode(const std::uint8_t* node, char* out);
BOOL ParseIPXNode(const CString& text, std::uint8_t* node);
void ClearIPXNetwork(std::uint8_t* network);
void ClearIPXNode(std::uint8_t* node);
BOOL IsMemoryFilled(const void* bytes, std::uint8_t value, int count);
// Shortens text to n characters (no device context) or to n x 4 dialog units measured in dc,
// ending it with "..." when ellipsis is set; answers the result.
CString TruncateText(CString& text, int n, HDC dc, BOOL ellipsis);
void SetWindowTextLiteral(HWND window, LPCSTR text);
int DaysInMonth(int month, int year);
std::int32_t TimeToSeconds1970(int seconds, int minutes, int hours, int day, int month, int year);
void AlignControlTop(HWND dialog, int referenceId, int controlId);
void MoveControlTo(HWND dialog, int referenceId, int controlId);
int PortIndexToType(int index, BOOL etherTalk, int serialPorts);
int PortTypeToIndex(int type, BOOL etherTalk);
CString GetPortTypeName(int type);
BOOL StringToCounted(const CString& text, std::uint8_t* counted, int maximum);
BOOL CountedToString(const std::uint8_t* counted, CString& text);
void CopyBytes(void* destination, const void* source, int count);
void ZeroBytes(void* destination, int count);
