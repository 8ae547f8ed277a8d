#pragma once

namespace vorlan
{

// Vowel, tone, saturation, echo, reverb, output gain and soft clip.
class EffectChain
{
public:
};

} // namespace vorlan
