// A powered-on machine whose SCU the tests drive through the bus, as the guest would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "scu/scu.h"
#include "sh2/sh2.h"
#include "support/test_host.h"

class ScuMachine {
public:
    static constexpr uint32_t kScuBase = 0x25FE0000;

    // Writes the BIOS image to a file in the scratch directory and builds the machine from that
    // path. It then powers on and clears the recording host, so lines logged during power-on never
    // reach a test's expectations.
    explicit ScuMachine(Variant variant = Variant::V06, std::vector<uint8_t> bios = SpinBios()) {
        dir.Write("bios.bin", bios);
        machine = std::make_unique<CSaturn>(dir.File("bios.bin"), variant);
        machine->PowerOn(false);
        host.Clear();
    }
    // Members are destroyed in reverse order, so the machine goes before the recording host and
    // the scratch directory that hold its log and BIOS file.
    ~ScuMachine() { machine->PowerOff(); }

    // Reset vector 0x1000, stack at the top of Work RAM-H; the BIOS spins there (bra $).
    static std::vector<uint8_t> SpinBios() {
        // A zero-filled 0x80000-byte image; only the two copied blocks are non-zero.
        std::vector<uint8_t> bios(0x80000, 0);
        const uint8_t head[] = {0x00, 0x00, 0x10, 0x00, 0x06, 0x10, 0x00, 0x00};
        std::copy(std::begin(head), std::end(head), bios.begin());
        const uint8_t spin[] = {0xAF, 0xFE, 0x00, 0x09};
        std::copy(std::begin(spin), std::end(spin), bios.begin() + 0x1000);
        return bios;
    }

    CScu& Scu() { return *machine->m_pScu; }
    CMemoryBus& Bus() { return *machine->m_pBus; }
    uint32_t Pc() { return machine->m_pMasterSh2->PC; }

    // Offsets are relative to kScuBase, so Write(0xA0, v) stores v at 0x25FE00A0 through the bus,
    // exactly as a guest store would.
    void Write(uint32_t offset, uint32_t value, AccessSize size = ACCESS_LONG) {
        bus_write(Bus(), kScuBase + offset, value, size);
    }
    uint32_t Read(uint32_t offset, AccessSize size = ACCESS_LONG) {
        return bus_read(Bus(), kScuBase + offset, size);
    }
    // Runs only the SCU's own pass; neither SH-2 executes, so the PC stays where it is.
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) scu_step(&Scu());
    }
    std::vector<std::string> Lines() const { return host.Lines(); }

    // Declared before machine so that it outlives it.
    CScratchDir dir;
    CRecordingHost host;
    std::unique_ptr<CSaturn> machine;
};
