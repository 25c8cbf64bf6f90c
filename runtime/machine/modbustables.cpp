// Modbus tables with the live register map.
#include "machine/modbustables.h"

namespace kvm {

// Keeps four register tables and lays a small register map over some input registers: Read and
// Write check type and offset, then Mapped decides whether a live entry stands in front of the
// stored word. The tables get their full size here, so a checked offset can index them at once.
CModbusTables::CModbusTables() {
    for (auto& t : m_table)
        t.assign(kRegisters, 0);
}

const TModbusMapEntry* CModbusTables::Mapped(int type, int offset) const {
    if (type != 2 || offset < 1 || offset > kMapEntries)
        return nullptr;
    const TModbusMapEntry& e = m_map[offset - 1];
    return e.varType > 0 ? &e : nullptr;
}

bool CModbusTables::Read(int type, int offset, const MapSource& source, int32_t* value) const {
    if (type < 0 || type >= kTypes || offset < 0 || offset >= kRegisters)
        return false;
    // After SetMap(3, 1, 0), type 2 at offset 3 reads from source; the stored word stays beneath
    // and shows again once varType is 0.
    const TModbusMapEntry* e = Mapped(type, offset);
    *value = e ? source(*e) : m_table[type][size_t(offset)];
    return true;
}

bool CModbusTables::Write(int type, int offset, int32_t value) {
    if (type < 0 || type >= kTypes || offset < 0 || offset >= kRegisters)
        return false;
    if (!Mapped(type, offset))
        m_table[type][size_t(offset)] = value;
    return true;
}

bool CModbusTables::SetMap(int n, int varType, int varAddress) {
    if (n < 1 || n > kMapEntries || varType < 0 || varType > 6)
        return false;
    m_map[n - 1] = TModbusMapEntry{varType, varAddress};
    return true;
}

TModbusMapEntry CModbusTables::Map(int n) const {
    return n >= 1 && n <= kMapEntries ? m_map[n - 1] : TModbusMapEntry{};
}

} // namespace kvm
