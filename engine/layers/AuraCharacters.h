#pragma once

/*  The aura layer's four characters: which wave shape each of its two oscillators plays and
    at what multiple of the voice's frequency, the multiple moving with the morph amount m as
    base + slope * m. The voice-by-voice renderer and the lanes read the same table. */

struct AuraCharacter
{
    int auraShape;
    float auraBase, auraSlope;
    int coreShape;
    float coreBase, coreSlope;
};

constexpr AuraCharacter auraCharacters[4]{
    {0, 1.0f, 0.12f, 4, 2.0f, 0.3f},
    {1, 0.5f, 0.08f, 2, 1.0f, 0.1f},
    {4, 2.0f, 0.26f, 0, 1.25f, 0.18f},
    {2, 2.0f, 0.16f, 1, 1.5f, 0.22f},
};

/** The character a patch names, the last one standing for any number above it (and the first
    for any below). */
constexpr const AuraCharacter& auraCharacterFor (int character) noexcept
{
    return auraCharacters[character < 0 ? 0 : (character > 3 ? 3 : character)];
}
