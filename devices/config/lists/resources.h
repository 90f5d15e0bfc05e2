// The resources of the filter lists and the community list: the zone filter, device filter
// and community dialogs, and their strings; with the ids of their controls and strings.
// The dialog ids and the messages that other folders name are in app/shared/ids.h.
#pragma once
#include <string>

#include "platform/ui/core/resources.h"

// ---- controls ----
constexpr int IDC_LIST_REMOVE = 2613, IDC_LIST_ADD = 2615;
// the zone filter dialog
constexpr int IDC_ZONE_MODE = 2673, IDC_ZONE_LIST = 2674, IDC_ZONE_NAME = 2675, IDC_ZONE_LABEL = 2785,
              IDC_ZONE_LIST_BUTTON = 2649;
// the community dialog
constexpr int IDC_COMMUNITY_NAME = 2786, IDC_COMMUNITY_ACCESS = 2787;
// the device filter dialog
constexpr int IDC_FILTER_HEADER = 2662, IDC_FILTER_LIST = 2681, IDC_MOVE_UP = 2682, IDC_MOVE_DOWN = 2683,
              IDC_FILTER_LABEL = 2684, IDC_STATUS = 2685, IDC_OTHER_PORT = 2686, IDC_ALL_TYPES = 2687,
              IDC_TYPE_RADIO = 2635, IDC_TYPE = 2688, IDC_ALL_NAMES = 2689, IDC_NAME_RADIO = 2690, IDC_NAME = 2691;

// ---- strings ----
// the zone chooser and zone filters
constexpr UINT IDS_ZONES_CAPTION = 5184, IDS_ZONES_PROMPT = 5185, IDS_ZONE_FILTER_CAPTION = 5188,
               IDS_ZONE_WORD = 5306;
constexpr UINT IDS_ALL_ZONES_ACCESSIBLE = 5274, IDS_ALL_ZONES_INACCESSIBLE = 5275, IDS_ONE_ZONE_ACCESSIBLE = 5276,
               IDS_ONE_ZONE_INACCESSIBLE = 5277, IDS_ZONES_ACCESSIBLE = 5278, IDS_ZONES_INACCESSIBLE = 5279;
// the texts of the zone filter's mode combo, in mode order
constexpr UINT IDS_MODE_ALL_ACCESSIBLE = 26730, IDS_MODE_ALL_INACCESSIBLE = 26731,
               IDS_MODE_LISTED_ACCESSIBLE = 26732, IDS_MODE_LISTED_INACCESSIBLE = 26733;
// device filters
constexpr UINT IDS_DEVICE_FILTER_CAPTION = 5189, IDS_SHOW = 5190, IDS_HIDE = 5191, IDS_PORT_FILTER_HEADER = 5192,
               IDS_USER_FILTER_HEADER = 5318, IDS_ALL_TYPES = 5266, IDS_ALL_NAMES = 5267, IDS_FILTERS = 5268,
               IDS_ONE_FILTER = 5269, IDS_ALL_DEVICES_ACCESSIBLE = 5270, IDS_ALL_DEVICES_INACCESSIBLE = 5271,
               IDS_FILTER_WORD = 5310, IDS_USER_SHOWS = 5314, IDS_USER_HIDES = 5315, IDS_PORT_SHOWS = 5316,
               IDS_PORT_HIDES = 5317;
// communities: the access texts of the list rows, and those of the dialog's access combo
constexpr UINT IDS_NO_ACCESS = 5281, IDS_READ_ONLY = 5282, IDS_CLEAR_STATISTICS = 5283, IDS_CONFIGURE = 5284;
constexpr UINT IDS_COMBO_NO_ACCESS = 27870, IDS_COMBO_READ_ONLY = 27871, IDS_COMBO_CLEAR_STATISTICS = 27872,
               IDS_COMBO_CONFIGURE = 27873;
// the modem databases: file names, the top entry of a modem combo, the keys of a modem
constexpr UINT IDS_MODEM_DATABASE = 61251, IDS_MODEM_DATABASE_2 = 61252; // IDS_NO_MODEM_SELECTED: app/shared/ids.h
constexpr UINT IDS_KEY_ANSWER_INIT = 5171, IDS_KEY_INIT_STRING = 5257, IDS_KEY_BPS_RATE = 5174,
               IDS_KEY_FLOW_CONTROL = 5172, IDS_KEY_ARA_V1 = 5302, IDS_ARA_V1_SET = 5304;

// Resource text of the lists' dialogs and strings (the core's resource text format).
extern const char kConfigListResources[];
// Adds them to a module (the program's own for NULL); false with the reason on error.
bool LoadConfigListResources(HINSTANCE inst = nullptr, std::string* error = nullptr);
