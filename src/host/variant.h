#pragma once

// Which program the machine behaves as: the full v0.6 or the earlier v0.3.
enum class Variant { V06, V03 };
