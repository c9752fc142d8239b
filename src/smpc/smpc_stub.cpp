/*
 * The SMPC holds only its machine: register reads return 0, and writes and commands do nothing.
 */
#include "smpc/smpc.h"

CSmpc::CSmpc(CSaturn* saturn) : m_pSaturn(saturn) {}
CSmpc::~CSmpc() = default;

uint32_t smpc_read_register(CSmpc*, CSh2*, uint32_t, AccessSize) { return 0; }
void smpc_write_register(CSmpc*, CSh2*, uint32_t, uint32_t, AccessSize) {}
void smpc_process_command(CSmpc*) {}
