// A powered-on machine (no emulation thread) whose master SH-2 runs guest code loaded into
// Work RAM-H. Results that guest programs store land at kResults.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "machine/memory_bus.h"
#include "machine/saturn.h"
#include "sh2/sh2.h"
#include "sh2/sh2_onchip.h"
#include "support/test_host.h"

constexpr uint32_t kCodeBase = 0x06004000;
constexpr uint32_t kResults = 0x06010000;
constexpr uint32_t kBiosStack = 0x06002000;

class Sh2Rig {
public:
    explicit Sh2Rig(Variant variant = Variant::V06) {
        // BIOS: the reset vectors only (PC, then R15).
        m_dir.Write("bios.bin", {0x06, 0x00, 0x40, 0x00, 0x06, 0x00, 0x20, 0x00});
        m_machine = std::make_unique<CSaturn>(m_dir.File("bios.bin"), variant);
        m_machine->PowerOn(false);
    }

    CSaturn& Machine() { return *m_machine; }
    CSh2& Cpu() { return *m_machine->m_pMasterSh2; }
    CSh2& Slave() { return *m_machine->m_pSlaveSh2; }
    CMemoryBus& Bus() { return *m_machine->m_pBus; }
    CRecordingHost& Host() { return m_host; }

    uint32_t Read32(uint32_t a) { return bus_read(Bus(), a, ACCESS_LONG); }
    void Write32(uint32_t a, uint32_t v) { bus_write(Bus(), a, v, ACCESS_LONG); }
    uint32_t Result(int i) { return Read32(kResults + 4 * uint32_t(i)); }

    // Copies an assembled program to address and points the master's PC at it.
    void Load(const std::string& path, uint32_t address = kCodeBase) {
        const std::vector<uint8_t> code = ReadBinary(path);
        ASSERT_FALSE(code.empty()) << path;
        for (size_t i = 0; i < code.size(); ++i) {
            bus_write(Bus(), address + uint32_t(i), code[i], ACCESS_BYTE);
        }
        Cpu().PC = address;
    }

    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) sh2_step(Cpu());
    }

    // Steps until SLEEP or an invalid opcode; returns the number of steps.
    int RunToSleep(int limit = 200000) {
        int steps = 0;
        while (steps < limit && Cpu().m_bSleeping == 0 && Cpu().m_bStopped == 0) {
            sh2_step(Cpu());
            ++steps;
        }
        return steps;
    }

private:
    CScratchDir m_dir;
    CRecordingHost m_host;
    std::unique_ptr<CSaturn> m_machine;
};

class Sh2Test : public ::testing::Test {
protected:
    Sh2Rig rig;
    CSh2& cpu = rig.Cpu();
};
