// The console's resource and command ids that more than one folder uses: the commands of its
// menus and toolbar, its menus, documents and bitmaps, its dialogs and their controls, and
// its strings. The resource scripts (resources.cpp beside this file, and the shared windows'
// script of controls/ for the preferences) hold the resources under these numbers.
#pragma once
#include "platform/win/windef.h"

// ---- commands of the menus and the toolbar (the framework's own are in its ids.h) ----
constexpr UINT ID_OPTIONS_REFRESH = 32772;
constexpr UINT ID_GET_CONFIGURATION = 32774;
constexpr UINT ID_SET_CONFIGURATION = 32775;
constexpr UINT ID_DISCARD_CONFIGURATION = 32777;
constexpr UINT ID_EDIT_SELECT_ALL = 32778;
constexpr UINT ID_CLEAR_CONFIGURATION = 32779;
constexpr UINT ID_DOWNLOAD = 32780;
constexpr UINT ID_RESTART = 32782;
constexpr UINT ID_DISCONNECT_USER = 32783;
constexpr UINT ID_GET_INFO = 32786;
constexpr UINT ID_ROUTING_TABLE = 32787;
constexpr UINT ID_ACTIVITY_LOG = 32788;
constexpr UINT ID_GET_USER_LIST = 32789;
constexpr UINT ID_SET_USER_LIST = 32790;
constexpr UINT ID_BINDERY = 32791;
constexpr UINT ID_SET_ADMIN_PASSWORD = 32792;
constexpr UINT ID_SET_DATE_TIME = 32793;
constexpr UINT ID_CLEAR_USER_LIST = 32795;
constexpr UINT ID_CLEAR_ACTIVITY_LOG = 32797;
constexpr UINT ID_CLEAR_AND_DOWNLOAD = 32798;
constexpr UINT ID_RESET_PORTS = 32799;
constexpr UINT ID_PREFERENCES = 32800;

// ---- menus, frames, documents and bitmaps ----
constexpr UINT IDR_REDUCED_MENU = 1; // the menu while system resources are short
constexpr UINT IDR_MAINFRAME = 2;    // the main window: its menu, icon, accelerators and title
constexpr UINT IDR_K490_002_CONFIG = 3;
constexpr UINT IDR_DEVICE_LIST = 5;
constexpr UINT IDR_K490_001_CONFIG = 6;
constexpr UINT IDR_PREFERENCES = 176;
constexpr UINT IDR_USERLIST = 3000;
constexpr UINT IDB_TOOLBAR = 147;

// ---- dialogs and their controls ----
constexpr UINT IDD_DEVICE_LIST = 116;
constexpr int IDC_TYPE_FILTER = 137, IDC_TYPE_LIST = 138, IDC_NETWORK_LIST = 139, IDC_DEVICE_LIST = 140,
              IDC_NETWORK_FILTER = 141, IDC_DEVICE_HEADER = 163, IDC_NETWORK_HEADER = 164;
constexpr UINT IDD_ABOUT = 119;
constexpr int IDC_ABOUT_DESCRIPTION = 144, IDC_ABOUT_VERSION = 145, IDC_ABOUT_COPYRIGHT = 146;
constexpr UINT IDD_SELECT_DEVICES = 141;
constexpr int IDC_SELECT_LIST = 162;
constexpr UINT IDD_RESOURCE_STATUS = 175;
constexpr int IDC_RESOURCE_METER = 177, IDC_RESOURCE_TEXT = 180, IDC_RESOURCE_ICON = 181;
constexpr UINT IDD_PREFS_DEVICE_TYPES = 185;
constexpr int IDC_PREFS_TYPE_LIST = 194, IDC_PREFS_NEW_TYPE = 195, IDC_PREFS_REMOVE_TYPE = 196,
              IDC_PREFS_ADD_TYPE = 197;
constexpr UINT IDD_PREFS_BAR = 186;

// ---- strings: the application ----
constexpr UINT IDS_SAVE_AS = 141;
constexpr UINT IDP_NO_NETWORK = 143;
constexpr UINT IDP_ENHANCED_MODE_ONLY = 149;
constexpr UINT IDS_RESOURCES_SHORT = 174;
constexpr UINT IDS_RESOURCES_SUFFICIENT = 175;
constexpr UINT IDP_NO_GRID_CONTROL = 3054;
constexpr UINT IDS_ABOUT_MENU = 61232;
constexpr UINT IDS_INI_VARIABLE = 61249;
constexpr UINT IDS_INI_FILE = 61250;
constexpr UINT IDS_DEVICE_LIST_TITLE = 61255;

// ---- strings: the preferences ----
constexpr UINT IDS_DEVICE_FILTER_TYPES_SECTION = 177;
constexpr UINT IDP_INVALID_DEVICE_TYPE = 178;
constexpr UINT IDS_PAGE_DEVICE_TYPES = 61289;

// ---- strings: the device list ----
constexpr UINT IDS_REFRESH_DEVICE_LIST = 148;
constexpr UINT IDP_DOWNLOAD_ONE_USER = 171;
constexpr UINT IDP_DOWNLOAD_USERS = 172;
constexpr UINT IDP_DOWNLOAD_CONTINUE = 173;
constexpr UINT IDS_SELECTED_DEVICE_TYPES = 61227;
constexpr UINT IDS_ALL_DEVICE_TYPES = 61229;
constexpr UINT IDS_K490_DEVICE_TYPES = 61230;
constexpr UINT IDS_ALL_NETWORKS = 61245;
constexpr UINT IDS_SELECTED_NETWORKS = 61246;
constexpr UINT IDS_DEVICE_HEADER = 61253;
constexpr UINT IDS_NETWORK_HEADER = 61254;
constexpr UINT IDS_DOWNLOAD_TITLE_ONE = 61260;
constexpr UINT IDP_NOT_CONFIGURABLE = 61270;
constexpr UINT IDP_NOT_CONFIGURABLE_NOW = 61272;
constexpr UINT IDS_DOWNLOAD_TITLE = 61274;
// The [Lookups] section of the INI file: its keys and the values that switch them on.
constexpr UINT IDS_LOOKUPS_SECTION = 61290;
constexpr UINT IDS_LOOKUP_DEVICES = 61291, IDS_LOOKUP_DEVICES_KORVA = 61292;
constexpr UINT IDS_LOOKUP_FILTERS = 61293, IDS_LOOKUP_FILTERS_ACTIVE = 61294;
constexpr UINT IDS_LOOKUP_NETWORKS = 61295, IDS_LOOKUP_NETWORKS_SPECIFIC = 61296;

// ---- strings: the device objects' questions and defaults ----
constexpr UINT IDP_RESTART_ONE = 5024;
constexpr UINT IDP_RESTART_ALL = 5026;
constexpr UINT IDS_RESTART_ONE_USER = 5027;
constexpr UINT IDS_RESTART_USERS = 5028;
constexpr UINT IDP_CLEAR_CONFIGURATION_ONE = 5030;
constexpr UINT IDP_CLEAR_ACTIVITY_LOG_ONE = 5031;
constexpr UINT IDP_CLEAR_USER_LIST_ONE = 5033;
constexpr UINT IDP_CLEAR_USER_LIST_ALL = 5034;
constexpr UINT IDP_CLEAR_CONFIGURATION_ALL = 5129;
constexpr UINT IDP_CLEAR_ACTIVITY_LOG_ALL = 5130;
constexpr UINT IDS_A_USER = 5147;
constexpr UINT IDS_DEFAULT_COMMUNITY = 5319;
constexpr UINT IDS_DEFAULT_USER = 5321;

// ---- strings: the user lists ----
constexpr UINT IDS_DEFAULT_USER_SWITCHES = 3022;

// ---- strings: the field exchange and validation messages ----
constexpr UINT IDP_BAD_IPX_NETWORK = 61226;
constexpr UINT IDP_BAD_IP_ADDRESS = 61225;
constexpr UINT IDP_BAD_RING_NUMBER = 61281;
constexpr UINT IDP_BAD_NETWARE_NAME = 61216;
constexpr UINT IDP_BAD_PORT_NAME = 61271;
constexpr UINT IDP_BAD_ZONE_NAME = 5180;
constexpr UINT IDP_REQUIRED_FIELD = 5195;
constexpr UINT IDP_DEFAULT_COMMUNITY_KEPT = 5084;
constexpr UINT IDP_BAD_APPLETALK_NAME = 61282;
constexpr UINT IDP_BAD_APPLETALK_NETWORK = 5169;
constexpr UINT IDP_PASSWORDS_DIFFER = 61261;
constexpr UINT IDP_BAD_IPX_NODE = 5285;

// ---- dialogs and strings: the AppleTalk filter lists and the community list ----
constexpr UINT IDD_ZONE_FILTER = 2062;
constexpr UINT IDD_SNMP_COMMUNITY = 2069;
constexpr UINT IDD_DEVICE_FILTER = 2072;
constexpr UINT IDP_NO_DEVICE_FILTERS = 5272;
constexpr UINT IDP_NO_ZONES_IN_FILTER = 5273;

// ---- the device windows' templates and the device documents ----
constexpr UINT IDR_K490_012_CONFIG = 12;
constexpr UINT IDR_K490_011_CONFIG = 13;
constexpr UINT IDR_GET_INFO = 2030;
constexpr UINT IDR_ROUTING_TABLE = 2040;
constexpr UINT IDR_ACTIVITY_LOG = 2050;
constexpr UINT IDS_SAVE_COPY_AS = 142;
constexpr UINT IDP_CONFIG_NOT_SENT = 5022;
constexpr UINT IDP_DISCARD_CHANGES = 5023;
constexpr UINT IDP_CONFIG_SENT_RESTART = 5025;
constexpr UINT IDS_RESTART_NOW = 5029;
constexpr UINT IDP_SEND_CHANGES = 5032;
constexpr UINT IDP_SET_CONFIG_CANCELLED = 5097;
constexpr UINT IDS_SELECT_RECEIVING_DEVICE = 5128;
constexpr UINT IDP_BAD_ADMIN_PASSWORD = 61256;
constexpr UINT IDS_ENTER_ADMIN_PASSWORD = 61297;
// The Enter Administrator Password dialog.
constexpr UINT IDD_GET_ADMIN_PASSWORD = 122;
constexpr int IDC_ADMIN_PASSWORD = 152;

// ---- the second-generation configuration: document strings ----
constexpr UINT IDS_DEFAULT_PORT_NAME = 7;
constexpr UINT IDS_DEFAULT_CONFIG_NAME = 5004;
constexpr UINT IDS_NO_MODEM_SELECTED = 5005;
constexpr UINT IDS_PORT_NUMBER_NAME = 5006;
constexpr UINT IDS_COMMUNITY_PUBLIC = 5098, IDS_COMMUNITY_CLEAR_STATISTICS = 5099, IDS_COMMUNITY_READ = 5100,
               IDS_COMMUNITY_CONFIGURE = 5101;
constexpr UINT IDS_K490_001 = 5126, IDS_K490_002 = 5127;
constexpr UINT IDP_RESET_CHANGED_PORT = 5146;

// ---- the configuration window: frame, General and NetWare pages ----
constexpr UINT IDD_QD2_GENERAL = 2000, IDD_QD2_GENERAL_NO_DIALOUT = 2001;
constexpr UINT IDD_QD2_IPX_ETHERNET = 2004, IDD_QD2_IPX_TOKEN_RING = 2005;
constexpr UINT IDD_QD2_CONFIG_BAR = 2009;
constexpr UINT IDD_QD_GENERAL = 2010, IDD_QD_IPX_ETHERNET = 2012, IDD_QD_IPX_TOKEN_RING = 2013;
constexpr UINT IDD_QD_CONFIG_BAR = 2014;
constexpr int IDC_CONFIG_CAPTION = 2090;
constexpr UINT IDI_CONFIG_BAR = 2091;
// General page
constexpr int IDC_GEN_NAME = 2100, IDC_GEN_IP = 2102, IDC_GEN_IPX = 2103, IDC_GEN_NETBEUI = 2104, IDC_GEN_LLC = 2105,
              IDC_GEN_DIALIN = 2106, IDC_GEN_DIALOUT = 2107, IDC_GEN_DIALIN_TIMEOUT = 2109,
              IDC_GEN_DIALIN_MINUTES = 2110, IDC_GEN_DIALOUT_TIMEOUT = 2111, IDC_GEN_DIALOUT_MINUTES = 2112,
              IDC_GEN_DIALIN_LABEL = 2113, IDC_GEN_DIALOUT_LABEL = 2114, IDC_GEN_LOGGING = 2115,
              IDC_GEN_LOG_LEVEL = 2117, IDC_GEN_TRAP_LEVEL = 2118, IDC_GEN_TRAPS = 2119;
// NetWare page
constexpr int IDC_IPX_AUTOSENSE = 2200, IDC_IPX_FRAMING = 2201, IDC_IPX_8023 = 2203, IDC_IPX_8023_NET = 2204,
              IDC_IPX_8023_LOCK = 2205, IDC_IPX_8023_LABEL = 2206, IDC_IPX_ETHERII = 2207,
              IDC_IPX_ETHERII_NET = 2208, IDC_IPX_ETHERII_LOCK = 2209, IDC_IPX_ETHERII_LABEL = 2210,
              IDC_IPX_SNAP = 2211, IDC_IPX_SNAP_NET = 2212, IDC_IPX_SNAP_LOCK = 2213, IDC_IPX_SNAP_LABEL = 2214,
              IDC_IPX_8022 = 2215, IDC_IPX_8022_NET = 2216, IDC_IPX_8022_LOCK = 2217, IDC_IPX_DIALIN_LABEL = 2218,
              IDC_IPX_DIALIN_NET = 2219, IDC_IPX_8022_LABEL = 2220, IDC_IPX_DEFAULT_NET = 2222,
              IDC_IPX_NETBIOS = 2223, IDC_IPX_BINDERY = 2224, IDC_IPX_SERVER_LABEL = 2225,
              IDC_IPX_SERVER = 2226, IDC_IPX_FRAME_TYPE = 2227, IDC_IPX_DIALIN_LOCK = 2669;
// Their messages
constexpr UINT IDP_IPX_DISABLED = 5081;
constexpr UINT IDP_NO_FRAME_TYPE = 5083;
constexpr UINT IDP_EMPTY_DEVICE_NAME = 5086;
constexpr UINT IDP_NO_BINDERY_SERVER = 5087;
constexpr UINT IDP_RING_NUMBERS_NEEDED = 5145;
