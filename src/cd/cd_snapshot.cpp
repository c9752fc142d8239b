/*
 * Copies the CD block's interrupt, mask and four command registers out, and writes its HIRQ.
 */
#include "cd/cd_snapshot.h"

#include "cd/cd_block.h"

CdRegisterSnapshot cd_register_snapshot(const CCdBlock& cd) {
    return {cd.HIRQ, cd.HIRQMask, cd.CR1, cd.CR2, cd.CR3, cd.CR4};
}

void cd_store_hirq(CCdBlock& cd, uint16_t value) { cd.HIRQ = value; }
