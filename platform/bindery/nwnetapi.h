// The NetWare client's bindery library as the console binds it: the entry points of
// "NWNETAPI.DLL" by name, with the arguments the bindery editor passes. Every function
// answers 0 for success, else a NetWare completion code.
#pragma once
#include <cstdint>

extern "C" {
using NWSCANBINDERYOBJECT = int (*)(const char* searchName, std::uint16_t searchType, std::uint32_t* objectId,
                                    char* objectName, std::uint16_t* objectType, std::uint8_t* hasProperties,
                                    std::uint8_t* objectFlag, std::uint8_t* objectSecurity);
// Add, test and delete set members share one form.
using NWSETMEMBER = int (*)(const char* objectName, std::uint16_t objectType, const char* setProperty,
                            const char* memberName, std::uint16_t memberType);
using NWDELETEPROPERTY = int (*)(const char* objectName, std::uint16_t objectType, const char* propertyName);
using NWGETCONNECTIONNUMBER = std::uint16_t (*)();
using NWSETPREFERREDCONNECTIONID = void (*)(std::uint16_t connectionId);
// Attach and look up an attachment share one form.
using NWSERVERCONNECTION = int (*)(const char* serverName, std::uint16_t* connectionId);
using NWGETCONNECTIONINFORMATION = int (*)(std::uint16_t connectionNumber, char* objectName,
                                           std::uint16_t* objectType, std::uint32_t* objectId,
                                           std::uint8_t* loginTime);
using NWLOGINTOFILESERVER = int (*)(const char* objectName, std::uint16_t objectType, const char* password);
using NWCREATEBINDERYOBJECT = int (*)(const char* objectName, std::uint16_t objectType, std::uint8_t objectFlag,
                                      std::uint8_t objectSecurity);
using NWCREATEPROPERTY = int (*)(const char* objectName, std::uint16_t objectType, const char* propertyName,
                                 std::uint8_t propertyFlags, std::uint8_t propertySecurity);
using NWWRITEPROPERTYVALUE = int (*)(const char* objectName, std::uint16_t objectType, const char* propertyName,
                                     int segment, const std::uint8_t* value, std::uint8_t moreSegments);
using NWREADPROPERTYVALUE = int (*)(const char* objectName, std::uint16_t objectType, const char* propertyName,
                                    int segment, std::uint8_t* value, std::uint8_t* moreSegments,
                                    std::uint8_t* propertyFlags);
}

// The library's entry points, in the order the console looks them up.
inline constexpr const char* kNwNetApiFunctions[] = {
    "ScanBinderyObject",        "AddBinderyObjectToSet", "IsBinderyObjectInSet",     "DeleteProperty",
    "GetConnectionNumber",      "SetPreferredConnectionID", "AttachToFileServer",    "GetConnectionInformation",
    "LoginToFileServer",        "GetConnectionID",       "CreateBinderyObject",      "DeleteBinderyObjectFromSet",
    "CreateProperty",           "WritePropertyValue",    "ReadPropertyValue",
};

// Completion codes of the bindery; every refusal has a code of its own.
enum : int {
    NW_NOT_ITEM_PROPERTY = 0xE8,     // segments asked of a set property
    NW_MEMBER_ALREADY_EXISTS = 0xE9, // 233: the member is in the set already
    NW_NO_SUCH_MEMBER = 0xEA,
    NW_NOT_SET_PROPERTY = 0xEB, // a set operation on an item property
    NW_NO_SUCH_SEGMENT = 0xEC,
    NW_PROPERTY_EXISTS = 0xED,
    NW_OBJECT_EXISTS = 0xEE,
    NW_BAD_ARGUMENT = 0xEF, // a name empty, too long, with a wildcard or control character; a missing buffer
    NW_NO_PRIVILEGE = 0xF2, // the security byte refuses the caller
    NW_NOT_LOGGED_IN = 0xF6,
    NW_NOT_ATTACHED = 0xF8,
    NW_NO_FREE_CONNECTION = 0xF9, // the workstation holds 8 connections already
    NW_NO_SUCH_PROPERTY = 0xFB,
    NW_NO_SUCH_OBJECT = 0xFC, // also the end of a scan
    NW_NO_SUCH_CONNECTION = 0xFD,
    NW_STORE_UNUSABLE = 0xFE, // the bindery's store cannot be read or written
    NW_BAD_PASSWORD = 0xFF,
};

// Object types and property flags of the bindery.
enum : std::uint16_t { NW_OT_USER = 1, NW_OT_GROUP = 2, NW_OT_FILE_SERVER = 4, NW_OT_WILD = 0xFFFF };
enum : std::uint8_t { NW_PF_DYNAMIC = 0x01, NW_PF_SET = 0x02 };
