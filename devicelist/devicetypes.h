// The device-type table: names of SAP server types from section [Devices] of the INI file;
// it names the type column of the device list and decides which server types are shown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/core/window.h"

struct DeviceTypeEntry {
    std::string name;
    std::uint16_t type = 0; // network order
    std::uint16_t selected = 0;
    std::uint16_t queryPending = 0;
    DeviceTypeEntry* next = nullptr;
    DeviceTypeEntry* prev = nullptr;
};

// Type filter states.
enum : std::uint16_t { TYPES_SELECTED = 0, TYPES_MAKER = 1, TYPES_ALL = 2 };

class CDeviceTypeTable {
public:
    CDeviceTypeTable() = default;
    virtual ~CDeviceTypeTable();
    CDeviceTypeTable(const CDeviceTypeTable&) = delete;
    CDeviceTypeTable& operator=(const CDeviceTypeTable&) = delete;

    void LoadFromProfile(const char* iniPath);
    // mode 0 adds or updates, 1 updates, 2 removes.
    void AddType(std::uint16_t hostType, const char* name, int mode, bool selected);
    BOOL FindType(std::uint16_t storedType, DeviceTypeEntry** entry) const;
    BOOL IsTypeShown(std::uint16_t storedType, BOOL knownFamily) const;
    const char* GetTypeName(std::uint16_t storedType) const;
    void SetState(std::uint16_t state) { state_ = state; }
    void SetTypeSelected(std::uint16_t storedType, bool selected);
    void SetEntrySelected(DeviceTypeEntry* entry, bool selected);
    int Count() const { return count_; }
    std::uint16_t State() const { return state_; }
    DeviceTypeEntry* First() const { return first_; }

protected:
    virtual void OnTypeAdded(int /*mode*/, DeviceTypeEntry* /*entry*/) {}

private:
    void RebuildIndex();

    DeviceTypeEntry* first_ = nullptr;
    int count_ = 0;
    std::vector<DeviceTypeEntry*> sorted_;
    std::uint16_t state_ = TYPES_MAKER;
};

// The table kept in step with the view's device-type list box.
class CDeviceTypeList : public CDeviceTypeTable {
public:
    CDeviceTypeList(HWND listBox, const char* iniPath);
    int FindRow(const DeviceTypeEntry* entry) const;
    void MarkSelectedRows();
    HWND ListBox() const { return listBox_; }

protected:
    void OnTypeAdded(int mode, DeviceTypeEntry* entry) override;

private:
    HWND listBox_;
    bool rowsChanged_ = false;
};
