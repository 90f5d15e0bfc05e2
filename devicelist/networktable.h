// The network table: IPX networks learned from RIP responses on socket 0x453, with hop count,
// ticks and the router that reported each; the device list filters and routes by it.
#pragma once
#include <cstdint>
#include <vector>

#include "devicelist/query.h"
#include "platform/ui/core/window.h"

struct NetworkEntry {
    std::uint8_t network[4]{}; // network order
    std::uint16_t hops = 0;    // network order
    std::uint16_t ticks = 0;   // network order
    std::uint8_t router[6]{};
    std::uint16_t selected = 0;
    NetworkEntry* next = nullptr;

    std::uint32_t Network() const;     // host order
    std::uint16_t HostHops() const;
    std::uint16_t HostTicks() const;
};

// Modes of OnNetworkChanged.
enum : int { NETWORK_ADDED = 0, NETWORK_REPLACED = 1, NETWORK_REMOVED = 2 };

class CNetworkTable {
public:
    CNetworkTable(std::uint16_t specificMode, std::uint16_t receiveBuffers);
    virtual ~CNetworkTable();
    CNetworkTable(const CNetworkTable&) = delete;
    CNetworkTable& operator=(const CNetworkTable&) = delete;

    static u32 OnRipPacket(u32 status, IPX_REQUEST_BLOCK* block);
    // Processes one received RIP packet: its IPX header and the data after it.
    void Receive(const std::uint8_t* header, const std::uint8_t* data, std::size_t capacity);
    u32 SendRequest(std::uint32_t hostNetwork);
    // network as stored (network order); hops and ticks in host order.
    int Update(std::uint32_t storedNetwork, std::uint16_t hops, std::uint16_t ticks, const std::uint8_t* node);
    int AddLocalNetwork(std::uint32_t storedNetwork, BOOL settle, BOOL dropNetworkZero);
    BOOL FindNetwork(std::uint32_t storedNetwork, NetworkEntry** entry) const;
    BOOL IsNetworkShown(std::uint32_t storedNetwork) const;
    void Clear();
    void SetNetworkSelected(std::uint32_t storedNetwork, bool selected);

    BOOL WantsLocal() const { return wantsLocal_; }
    void SetWantsLocal(BOOL v) { wantsLocal_ = v ? 1 : 0; }
    std::uint32_t LocalNetwork() const { return localNetwork_; }
    void SetLocalNetwork(std::uint32_t n) { localNetwork_ = n; }
    BOOL Accepting() const { return accepting_; }
    void SetAccepting(BOOL v) { accepting_ = v ? 1 : 0; }
    void SetAllNetworks(BOOL v) { allNetworks_ = v ? 1 : 0; }
    void SetRequestedNetwork(std::uint32_t n) { requested_ = n; }
    int Count() const { return count_; }
    std::uint16_t ReceiveBuffers() const { return buffers_; }
    // Every entry, in no particular order.
    std::vector<NetworkEntry*> Entries() const;

    static CNetworkTable* Current();

protected:
    virtual void OnNetworkChanged(int /*mode*/, NetworkEntry* /*entry*/) {}
    std::uint16_t SpecificMode() const { return specific_; }

private:
    static int Bucket(std::uint32_t storedNetwork);

    std::uint16_t specific_;
    NetworkEntry* buckets_[128]{};
    std::uint16_t buffers_ = 0;
    IPX_REQUEST_BLOCK* listen_ = nullptr;
    int count_ = 0;
    std::vector<std::uint8_t> receive_;
    std::uint16_t wantsLocal_ = 1;
    std::uint32_t localNetwork_ = 0;
    std::uint16_t accepting_ = 1;
    std::uint16_t allNetworks_ = 0;
    std::uint32_t requested_ = 0;
};

// The table kept in step with the view's network list box.
class CNetworkList : public CNetworkTable {
public:
    CNetworkList(HWND listBox, std::uint16_t specificMode, std::uint16_t receiveBuffers, BOOL refreshEnabled,
                 std::uint16_t pollCount, std::uint16_t queryWait, HWND header = nullptr);
    u32 Refresh(int passes);
    u32 Reload(int passes);
    u32 RequestNetwork(std::uint32_t storedNetwork, std::uint16_t pollCount, std::uint16_t wait);
    void Poll(std::uint16_t n);
    // 1 and the row of the entry; else (unless exact) 2 and the first row with a greater
    // network; else 0 and -1.
    int FindRow(const NetworkEntry* entry, BOOL exactOnly, int* row) const;
    void ShowNetwork(std::uint32_t storedNetwork);
    BOOL SetRedraw(BOOL state);
    void LayoutListBox(int cx, int cy);
    BOOL SetRefreshEnabled(BOOL v);
    u32 LastResult() const { return lastResult_; }
    HWND ListBox() const { return listBox_; }

protected:
    void OnNetworkChanged(int mode, NetworkEntry* entry) override;

private:
    void EndBatch();

    HWND listBox_;
    HWND header_;
    std::uint16_t pollCount_;
    std::uint16_t queryWait_;
    BOOL redraw_ = TRUE;
    bool rowsChanged_ = false;
    int baseX_ = 0, baseY_ = 0;
    u32 lastResult_ = 0;
    BOOL refreshEnabled_;
};
