#pragma once

#include "GlobalParameters.h"

#include <array>
#include <cstddef>
#include <optional>

namespace vorlan
{

// Where a global control is heard.
enum class ControlStage
{
    chain,
    voices // on the voices' pitch or level, whatever the chain does
};

struct GlobalControlRole
{
    GlobalIndex row;
    ControlStage stage;
    // Heard only while that other control is away from its default: echo time and feedback shape repeats that
    // echo 0 does not make.
    std::optional<GlobalIndex> heardOnlyWith;
};

// One role per row of globalParameterSpecs, in its order. The chain passes the voices through untouched
// (neutral) while every control heard in it on its own sits at its default.
inline constexpr std::array<GlobalControlRole, globalParameterCount> globalControlRoles{ {
    { toneIndex, ControlStage::chain, {} },
    { vowelIndex, ControlStage::chain, {} },
    { voiceIndex, ControlStage::chain, {} },
    { glideIndex, ControlStage::voices, {} },
    { vibratoIndex, ControlStage::voices, {} },
    { attackIndex, ControlStage::voices, {} },
    { releaseIndex, ControlStage::voices, {} },
    { driveIndex, ControlStage::chain, {} },
    { echoIndex, ControlStage::chain, {} },
    { timeIndex, ControlStage::chain, echoIndex },
    { feedbackIndex, ControlStage::chain, echoIndex },
    { spaceIndex, ControlStage::chain, {} },
    { gainIndex, ControlStage::chain, {} },
} };

namespace detail
{
// A row left out leaves a role whose row is not its place; a control is heard only with one that is heard
// on its own, in the same stage.
constexpr bool rolesFollowTheRows()
{
    for (std::size_t row = 0; row < globalParameterCount; ++row)
    {
        const GlobalControlRole& role = globalControlRoles[row];
        if (role.row != row)
            return false;
        if (role.heardOnlyWith)
        {
            const GlobalControlRole& other = globalControlRoles[*role.heardOnlyWith];
            if (other.row == row || other.heardOnlyWith || other.stage != role.stage)
                return false;
        }
    }
    return true;
}
} // namespace detail
static_assert(detail::rolesFollowTheRows());

// True for a control whose default belongs to the chain's neutral setting.
constexpr bool keepsTheChainNeutralAtItsDefault(const GlobalControlRole& role)
{
    return role.stage == ControlStage::chain && !role.heardOnlyWith;
}

} // namespace vorlan
