#pragma once

// Width of a bus access; log lines print it as the letter of "BWL" at this index. Callers may
// pass other values: memories then read 0 and store nothing, chip handlers get them unchanged.
enum AccessSize : int { ACCESS_BYTE = 0, ACCESS_WORD = 1, ACCESS_LONG = 2 };
