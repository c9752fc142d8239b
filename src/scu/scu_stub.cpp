/*
 * Empty SCU: the constructor only keeps the machine pointer, register reads return 0, and writes,
 * steps and SMPC interrupt requests do nothing.
 */
#include "scu/scu.h"

CScu::CScu(CSaturn* saturn) : m_pSaturn(saturn) {}
CScu::~CScu() = default;

uint32_t scu_read_register(CScu*, CSh2*, uint32_t, AccessSize) { return 0; }
void scu_write_register(CScu*, CSh2*, uint32_t, uint32_t, AccessSize) {}
void scu_step(CScu*) {}
void scu_request_smpc_interrupt(CScu*) {}
