#pragma once

namespace vorlan
{

// The root tag of the saved state, and its property that holds the window's language (instrument.json names
// a default language under the same key).
inline constexpr const char* stateType = "VorlanLab";
inline constexpr const char* languageProperty = "language";

} // namespace vorlan
