// A track of "config/tracks.ini": its scene and how the scene is placed and sorted, how a race on it
// runs, its sounds, fog and mini-map, and how the menus show it. Only the menus change it afterwards
// (the unlock state). The members carry their keys' names; the sound keys start with a digit, so their
// members are named sound3, sound2 and sound1.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"

#include <cstdint>

namespace Kelvane_lib {

class lConfig;

class LevelDesc {
public:
    // write false reads the keys; true writes them.
    void Serialize(lConfig& config, bool write, const char* section);

    lString sectionName;
    lString name;
    lString model;
    lString defaultCameraName;
    lString reverseCameraName;
    lString leftSplineName;
    lString rightSplineName;
    lString centerSplineName;
    lString skyDomeName;
    lString skyDomeSHName;
    float skyDomeSHScale{};
    bool useSceneLights{};
    bool bypassLighting{};
    lString menuImage;
    bool unlocked{};
    bool unlockedAtStart{};
    int32_t maxCpuPlayers{};
    int32_t numLaps{};
    int32_t numTimeTrialLaps{};
    bool loopedTrack{};
    bool bFullCollisionSet{};
    // Lower-cased names.
    lArray<lString> collisionObject;
    lArray<lString> collisionMaterial;
    lArray<lString> flipObject;
    lArray<lString> flipMaterial;
    float fMiniMapBorderX{};
    float fMiniMapBorderY{};
    lString miniMapImage;
    lString sound3;
    lString sound2;
    lString sound1;
    lString goSound;
    lString blipSound;
    lString lappedSound;
    lString playerFinishedHighSound;
    lString playerFinishedMediumSound;
    lString playerFinishedLowSound;
    float fGridForwardSpacing{};
    float fGridTangentSpacing{};
    float fSplineGranularity{};
    lString raceStartName;
    lString raceEndName;
    lString checkPointName;
    float fRaceStartOffset{};
    float fRaceEndOffset{};
    bool bReverseTrack{};
    float fPlayerResetDistance{};
    float fCorridorResetDistance{};
    bool bNoCorridorReset{};
    bool mirrorMapX{};
    bool mirrorMapY{};
    float fModelRotateX{};
    float fModelRotateY{};
    float fModelRotateZ{};
    float fModelScaleX{};
    float fModelScaleY{};
    float fModelScaleZ{};
    float fFogStart{};
    float fFogEnd{};
    float fFogColourR{};
    float fFogColourG{};
    float fFogColourB{};
    bool bNoTCull{};
    float fRaceFinishTimeOut{};
    int32_t raceFinishPlayers{};
    bool enableRenderStats{};
    int32_t maxTris{};
    int32_t maxVerts{};
    int32_t maxTotalTexelCount{};
    int32_t maxTotalTris{};
    int32_t maxTotalVerts{};
    bool markInvalidUVRanges{};
    float minUVValue{};
    float maxUVValue{};
    bool markVeryClosePolys{};
    float planarTolerance{};
    float minPolyDist{};
    float maxPolyDist{};
    lString pickupName;
    float fAIDifficulty{};
    lString ignoreCollisionHack;
    lString UVCUTTextureHack;

    // The race sounds in preload order, "3Sound" to "playerFinishedLowSound".
    static constexpr int kRaceSoundCount = 9;
    const lString& GetRaceSound(int i) const;
};

} // namespace Kelvane_lib
