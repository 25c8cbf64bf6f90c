// The controller's Modbus tables and its register map. Four tables of 32-bit values: 0 discrete inputs,
// 1 coils, 2 input registers, 3 holding registers. Input registers 1 to 8 show the live values of the
// register map's entries 1 to 8 when those are set (digital input word, digital output word, an axis
// position times 10 or times 100, the time of day as hhmmss, the date as yyyymmdd); writes to a mapped
// register are ignored. Not locked: the machine model holds it under its own lock.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace kvm {

struct TModbusInit {
    int mode = 0;   // 0 RTU, 1 ASCII, 2 TCP, 16 RTU master
    int slaveAddr = 0;
    int port = 0;   // TCP port or serial port number
    int baud = 0;
    int parity = 0; // 0 none, 1 odd, 2 even
    bool set = false;
};

struct TModbusMapEntry {
    int varType = 0;    // 0 unused, 1 DI word, 2 DO word, 3 axis position x10, 4 x100, 5 time, 6 date
    int varAddress = 0; // axis index for the position types
};

class CModbusTables {
public:
    static constexpr int kTypes = 4;
    static constexpr int kRegisters = 4096;
    static constexpr int kMapEntries = 8;

    // Supplies the live value of a map entry.
    using MapSource = std::function<int32_t(const TModbusMapEntry&)>;

    CModbusTables();
    bool Read(int type, int offset, const MapSource& source, int32_t* value) const;
    bool Write(int type, int offset, int32_t value);
    bool SetMap(int n, int varType, int varAddress); // n 1..8
    TModbusMapEntry Map(int n) const;
    void SetInit(const TModbusInit& init) { m_init = init; }
    const TModbusInit& Init() const { return m_init; }

private:
    const TModbusMapEntry* Mapped(int type, int offset) const;

    std::vector<int32_t> m_table[kTypes];
    TModbusMapEntry m_map[kMapEntries];
    TModbusInit m_init;
};

} // namespace kvm
