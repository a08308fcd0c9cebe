/*
 * Moves a track's description between a LevelDesc and one section of a config, in either
 * direction. Serialize runs the same list of keys for reading and writing, with the DescSerializer
 * carrying the direction, so the two cannot drift apart. Lists of names go through NameList, which
 * stores them as numbered items. A few steps happen on reading only: recording the section name,
 * remembering the initial unlocked state and lower-casing the list names.
 */
#include "data/trackdesc.h"

#include "descserializer.h"

namespace Kelvane_lib {

namespace {

// Items "<prefix>0", "<prefix>1", ... up to the first empty one, lower-cased.
void NameList(DescSerializer& s, const char* prefix, lArray<lString>& list)
{
    // Two flipObject names are written as items 0 and 1 under that prefix. An empty string inside
    // the list would end it at that point on the next read.
    if (s.IsWriting()) {
        for (int i = 0; i < list.Size(); ++i)
            s.Item(prefix, i, list[i], "");
        return;
    }
    // Without this, reading a second time into the same description would append to the old names.
    list.Clear();
    // There is no fixed limit; the empty default returned for an absent item is what ends the
    // loop, so that default must stay "".
    for (int i = 0;; ++i) {
        lString item;
        s.Item(prefix, i, item, "");
        if (item.IsEmpty())
            return;
        // Only the ASCII letters A to Z change; other bytes are kept. Code that compares against
        // these lists has to use lower-case names.
        for (int c = 0; c < item.Length(); ++c)
            if (item.Data()[c] >= 'A' && item.Data()[c] <= 'Z')
                item.Data()[c] = static_cast<char>(item.Data()[c] - 'A' + 'a');
        list.Append(item);
    }
}

} // namespace

// The index must be from 0 to kRaceSoundCount - 1; it is not checked. The reference is to a member
// of this description and is valid only as long as the description is.
const lString& LevelDesc::GetRaceSound(int i) const
{
    // The order is the meaning of the index: 0 to 2 are the sounds for 3, 2 and 1, 3 is the go
    // sound, and 6 to 8 are the high, medium and low finishes. Reordering the table changes what
    // every caller's index selects.
    const lString* sounds[kRaceSoundCount] = {&sound3,      &sound2,      &sound1,
                                              &goSound,     &blipSound,   &lappedSound,
                                              &playerFinishedHighSound, &playerFinishedMediumSound,
                                              &playerFinishedLowSound};
    return *sounds[i];
}

void LevelDesc::Serialize(lConfig& config, bool write, const char* section)
{
    DescSerializer s(config, write, section);
    // Writing under a different section leaves the recorded name as it was.
    if (!write)
        sectionName = section;
    // The key strings are the file format. A field can be renamed freely, but changing its key
    // makes existing files fall back to the default. A new field needs just one line here to be
    // both read and written.
    s.Value("name", name, "NoName");
    s.Value("model", model, "");
    s.Value("menuImage", menuImage, "");
    s.Value("unlocked", unlocked, true);
    // Must follow the read of unlocked just above. It keeps the value from the config, so a later
    // change to unlocked does not lose the starting state; a write leaves it alone.
    if (!write)
        unlockedAtStart = unlocked;
    s.Value("maxCpuPlayers", maxCpuPlayers, 0);
    s.Value("numLaps", numLaps, 1);
    s.Value("numTimeTrialLaps", numTimeTrialLaps, 1);
    s.Value("loopedTrack", loopedTrack, false);
    s.Value("defaultCameraName", defaultCameraName, "default");
    s.Value("reverseCameraName", reverseCameraName, "reverse");
    // The keys start with a digit, which a C++ identifier can't, so these three fields are named
    // the other way round.
    s.Value("3Sound", sound3, "");
    s.Value("2Sound", sound2, "");
    s.Value("1Sound", sound1, "");
    s.Value("goSound", goSound, "");
    s.Value("blipSound", blipSound, "");
    s.Value("lappedSound", lappedSound, "");
    s.Value("playerFinishedHighSound", playerFinishedHighSound, "");
    s.Value("playerFinishedMediumSound", playerFinishedMediumSound, "");
    s.Value("playerFinishedLowSound", playerFinishedLowSound, "");
    s.Value("leftSplineName", leftSplineName, "LeftLine");
    s.Value("rightSplineName", rightSplineName, "RightLine");
    s.Value("centerSplineName", centerSplineName, "CenterLine");
    s.Value("skyDomeName", skyDomeName, "");
    s.Value("skyDomeSHName", skyDomeSHName, "");
    s.Value("skyDomeSHScale", skyDomeSHScale, 0.6f);
    s.Value("useSceneLights", useSceneLights, true);
    s.Value("bypassLighting", bypassLighting, false);
    // Rotation and scale are handled as a group, and their keys and defaults are in
    // DescSerializer.
    s.ModelPlacement(fModelRotateX, fModelRotateY, fModelRotateZ, fModelScaleX, fModelScaleY, fModelScaleZ);
    s.Value("fFogStart", fFogStart, 10.0f);
    s.Value("fFogEnd", fFogEnd, 70.0f);
    s.Value("fFogColourR", fFogColourR, 1.0f);
    s.Value("fFogColourG", fFogColourG, 1.0f);
    s.Value("fFogColourB", fFogColourB, 1.0f);
    s.Value("bNoTCull", bNoTCull, false);
    s.Value("fSplineGranularity", fSplineGranularity, 100.0f);
    s.Value("raceStartName", raceStartName, "Start");
    s.Value("raceEndName", raceEndName, "Finish");
    s.Value("checkPointName", checkPointName, "CheckPoint");
    s.Value("fRaceStartOffset", fRaceStartOffset, 0.0f);
    s.Value("fRaceEndOffset", fRaceEndOffset, 0.0f);
    s.Value("bReverseTrack", bReverseTrack, false);
    s.Value("bFullCollisionSet", bFullCollisionSet, true);
    // The flag has to be serialized first, because on reading this tests the value just taken from
    // the config. With a full collision set the two lists are neither read nor written, so a read
    // leaves in them whatever they held before.
    if (!bFullCollisionSet) {
        NameList(s, "collisionMaterial", collisionMaterial);
        NameList(s, "collisionObject", collisionObject);
    }
    // Unlike the collision lists, these don't depend on the flag.
    NameList(s, "flipMaterial", flipMaterial);
    NameList(s, "flipObject", flipObject);
    s.Value("fMiniMapBorderX", fMiniMapBorderX, 0.1f);
    s.Value("fMiniMapBorderY", fMiniMapBorderY, 0.1f);
    s.Value("miniMapImage", miniMapImage, "");
    s.Value("fPlayerResetDistance", fPlayerResetDistance, 30.0f);
    s.Value("fCorridorResetDistance", fCorridorResetDistance, 10.0f);
    s.Value("bNoCorridorReset", bNoCorridorReset, false);
    s.Value("mirrorMapX", mirrorMapX, false);
    s.Value("mirrorMapY", mirrorMapY, false);
    s.Value("fGridForwardSpacing", fGridForwardSpacing, 1.0f);
    s.Value("fGridTangentSpacing", fGridTangentSpacing, 1.0f);
    s.Value("fRaceFinishTimeOut", fRaceFinishTimeOut, 10.0f);
    s.Value("raceFinishPlayers", raceFinishPlayers, 4);
    s.Value("pickupName", pickupName, "");
    s.Value("ignoreCollisionHack", ignoreCollisionHack, "");
    s.Value("enableRenderStats", enableRenderStats, false);
    s.Value("maxTris", maxTris, 0);
    s.Value("maxVerts", maxVerts, 0);
    s.Value("maxTotalTris", maxTotalTris, 0);
    s.Value("maxTotalVerts", maxTotalVerts, 0);
    s.Value("maxTotalTexelCount", maxTotalTexelCount, 0);
    s.Value("UVCUTTextureHack", UVCUTTextureHack, "");
    s.Value("markInvalidUVRanges", markInvalidUVRanges, false);
    s.Value("minUVValue", minUVValue, 0.0f);
    s.Value("maxUVValue", maxUVValue, 4.0f);
    s.Value("markVeryClosePolys", markVeryClosePolys, false);
    s.Value("planarTolerance", planarTolerance, 0.02f);
    s.Value("minPolyDist", minPolyDist, 0.00001f);
    s.Value("maxPolyDist", maxPolyDist, 0.01f);
    s.Value("fAIDifficulty", fAIDifficulty, 0.5f);
}

} // namespace Kelvane_lib
