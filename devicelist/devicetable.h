// The SAP device table: one element per advertised service, heard on socket 0x452, and the
// device list box kept in step with it (filters, queries, ageing).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "devicelist/devicetypes.h"
#include "devicelist/element.h"
#include "devicelist/networktable.h"

// Modes of OnElementChanged.
enum : int { ELEMENT_ADDED = 0, ELEMENT_REPLACED = 1, ELEMENT_REMOVED = 2 };

// Holds its elements in two sets of 128 hash chains, table_ and old_, each with its own count. The
// chains are bare pointers, so Unlink and DeleteAll must keep links and counts in step. Derived
// classes learn of changes through the pure virtual calls.
class CDeviceElementTable {
public:
    CDeviceElementTable(std::uint16_t receiveBuffers, std::uint16_t mode);
    // Virtual, so deleting through a base pointer also runs the derived destructor. By the time
    // this body runs the derived part is gone, so no override can be reached from here.
    virtual ~CDeviceElementTable();
    // A copy would share the chain pointers and the listen block with its source, so copying is
    // ruled out.
    CDeviceElementTable(const CDeviceElementTable&) = delete;
    CDeviceElementTable& operator=(const CDeviceElementTable&) = delete;

    // Static because the callback receives a status and a request block but no object pointer.
    static u32 OnSapPacket(u32 status, IPX_REQUEST_BLOCK* block);
    // Processes one received SAP packet: its IPX header and the data after it.
    void Receive(const std::uint8_t* header, const std::uint8_t* data, std::size_t capacity);
    // Types named stored are byte-swapped, as in the type table, while those named host are not:
    // 0x0751 is stored as 0x5107. Convert before passing a value from one kind to the other.
    u32 SendQuery(std::uint16_t storedType);
    u32 QueryType(std::uint16_t storedType, std::uint16_t pollCount, std::uint16_t wait);
    int InsertOrUpdate(const SapEntry& entry);
    static int HashName(const char* name);
    BOOL FindElement(const char* name, std::uint16_t hostType, DeviceElement** element) const;
    BOOL FindOldElement(const char* name, std::uint16_t hostType, DeviceElement** element) const;
    DeviceElement* NextElement(DeviceElement* element) const;
    void ClearDeviceObjects(BOOL del, BOOL detach);
    void ClearOldDeviceObjects(BOOL del, BOOL detach);

    BOOL Accepting() const { return accepting_; }
    // Any non-zero value becomes 1, since the field is 16 bits wide and a larger BOOL could
    // otherwise be cut to zero.
    void SetAccepting(BOOL v) { accepting_ = v ? 1 : 0; }
    std::uint32_t LocalNetwork() const { return localNetwork_; } // network order
    int Count() const { return count_; }
    int OldCount() const { return oldCount_; }
    std::uint16_t Mode() const { return mode_; }
    std::uint16_t ReceiveBuffers() const { return buffers_; }

    static CDeviceElementTable* Current();

    virtual void OnElementChanged(int mode, DeviceElement* element) = 0;
    virtual BOOL ReleaseDevice(DeviceElement* element, BOOL del, BOOL detach) = 0;
    virtual BOOL IsShown(DeviceElement* element, BOOL networksToo) = 0;

protected:
    // The poll count and query wait that a QueryType given 0 for either uses: the list's.
    virtual void QueryDefaults(std::uint16_t* pollCount, std::uint16_t* wait) const = 0;

    using Buckets = DeviceElement* [128];
    // Takes the bucket array as an argument, so one search can serve both table_ and old_.
    static BOOL Find(const Buckets& table, const char* name, std::uint16_t hostType, DeviceElement** element);
    static void DeleteAll(Buckets& table, int& count);
    // Elements carry only a next pointer, so taking one out needs the link that leads to it.
    void Unlink(DeviceElement* element);
    void SetLocalNetwork(std::uint32_t n) { localNetwork_ = n; }

    std::uint16_t mode_;
    // The braces set every chain head to null, which is how an empty bucket looks.
    Buckets table_{};
    std::uint16_t buffers_ = 0;
    IPX_REQUEST_BLOCK* listen_ = nullptr;
    int count_ = 0;
    // Growing this vector would move its bytes, so its size must stay fixed while a listen holds a
    // pointer into it.
    std::vector<std::uint8_t> receive_;
    std::uint32_t localNetwork_ = 0;
    std::uint16_t accepting_ = 1;
    Buckets old_{};
    int oldCount_ = 0;
};

// Column flags of a row.
enum : unsigned { COLUMN_TYPE = 0x02, COLUMN_STATUS = 0x04, COLUMN_NETWORK = 0x08, COLUMN_NODE = 0x10,
                  // The five named flags add up to 0x3E; COLUMN_ALL also sets bit 0x01. Flags
                  // combine by OR, so type and status together are 0x06.
                  COLUMN_SOCKET = 0x20, COLUMN_ALL = 0x3F };

// Supplies the table's virtual calls for a list box, and adds the filters, polling and ageing
// settings that go with it.
class CDeviceElementList : public CDeviceElementTable {
public:
    CDeviceElementList(HWND listBox, std::uint16_t receiveBuffers, CDeviceTypeTable* types, CNetworkTable* networks,
                       BOOL refreshEnabled, std::uint16_t deviceLookup, std::uint16_t mode, std::uint16_t pollCount,
                       std::uint16_t queryWait, std::uint16_t ageingLimit, HWND header = nullptr,
                       HWND typeListBox = nullptr);
    ~CDeviceElementList() override;

    void Poll(std::uint16_t n);
    u32 Refresh(BOOL all, int passes);
    u32 Reload(int passes);
    void Rebuild(BOOL refresh, BOOL purge);
    void AgeRows();
    void RemoveElement(DeviceElement* element, BOOL keepBusy);
    std::string FormatRow(const DeviceElement& element, unsigned columns) const;
    int FindRow(const DeviceElement* element) const;
    BOOL SetRedraw(BOOL state);
    void LayoutListBox(int cx, int cy);
    void SetAgeing(BOOL on) { ageing_ = on; }
    BOOL SetRefreshEnabled(BOOL v);
    void SetTypeListBox(HWND lb) { typeListBox_ = lb; }
    u32 LastResult() const { return lastResult_; }
    HWND ListBox() const { return listBox_; }

    void OnElementChanged(int mode, DeviceElement* element) override;
    BOOL ReleaseDevice(DeviceElement* element, BOOL del, BOOL detach) override;
    BOOL IsShown(DeviceElement* element, BOOL networksToo) override;

protected:
    // Both pointers are written without a test, so a caller must pass two valid addresses even if
    // it needs one value.
    void QueryDefaults(std::uint16_t* pollCount, std::uint16_t* wait) const override
    {
        *pollCount = pollCount_;
        *wait = queryWait_;
    }

private:
    void HandOverLocalNetwork(bool evenZero);
    void EndBatch();
    void ClearRows();

    HWND listBox_;
    HWND header_;
    CDeviceTypeTable* types_;
    CNetworkTable* networks_;
    HWND typeListBox_;
    std::uint16_t pollCount_;
    std::uint16_t queryWait_;
    BOOL redraw_ = TRUE;
    // Ageing starts switched off and is turned on through SetAgeing.
    BOOL ageing_ = FALSE;
    std::uint16_t ageingLimit_;
    bool rowsChanged_ = false;
    int baseX_ = 0, baseY_ = 0;
    DWORD lastAgeing_ = 0;
    BOOL refreshEnabled_;
    u32 lastResult_ = 0;
    std::uint16_t deviceLookup_;
};
