// The CD block answers no command yet: its registers read 0 and ignore writes.
#include "cd/cd_block.h"

CCdBlock::CCdBlock() = default;
CCdBlock::~CCdBlock() = default;

uint32_t cd_read_register(CCdBlock*, CSh2*, uint32_t, AccessSize) { return 0; }
void cd_write_register(CCdBlock*, CSh2*, uint32_t, uint32_t, AccessSize) {}
void cd_process_command(CCdBlock*) {}
