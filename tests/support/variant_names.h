// Variant as a test parameter: printed and named "V06" or "V03", so a failing case says which
// program's form failed.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/variant.h"

inline const char* VariantText(Variant v) { return v == Variant::V06 ? "V06" : "V03"; }

// Found by GoogleTest through the argument's namespace (Variant is global).
inline void PrintTo(Variant v, std::ostream* os) { *os << VariantText(v); }

inline std::string VariantName(const ::testing::TestParamInfo<Variant>& info) {
    return VariantText(info.param);
}
