#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A port number as the port field and the settings file hold it: decimal digits only, with a
// value from 0 to 65535 (0 stands for the default port). Anything else, empty text too, is none.
std::optional<std::int32_t> portNumber(std::string_view text);
