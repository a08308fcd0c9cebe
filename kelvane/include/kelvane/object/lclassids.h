// Class ids and versions of every registered class of the engine. Archives store them, so they never
// change; a class that changes its stored record raises its version instead.
#pragma once

#include "kelvane/object/lclsid.h"

namespace Kelvane_lib {

// Supplies the id and version that a class hands to L_IMPLEMENT_CLASS, which builds its static
// lClass record from them. While loading, an archive reads an id and looks for the record on the
// class registry; an id without one fails the archive. A class that cannot be created still needs
// its pair, because an object is stored with its class chain.
inline constexpr lCLSID lCLSID_lObject{0xF369CB7A, 0x882E, 0x4268, 0xF86F475B, 0x94BC8217};
// Zero is a real version: GetClassVersion answers -1 for a class absent from the chain.
inline constexpr int32_t lClassVersion_lObject = 0;
// The last two words are passed low, then high, but the high one is stored first: here m_aD is 9D
// 53 1D D8 D1 58 1E 13. Swapping them gives another id, which no longer matches stored archives.
inline constexpr lCLSID lCLSID_lClass{0x56DADCBF, 0x7661, 0x4FFE, 0xD1581E13, 0x9D531DD8};
inline constexpr int32_t lClassVersion_lClass = 0;
inline constexpr lCLSID lCLSID_lClassMetaData{0x586EB10C, 0x7E67, 0x49C8, 0x4A2AD7E8, 0xBA5C1AEB};
inline constexpr int32_t lClassVersion_lClassMetaData = 0;
inline constexpr lCLSID lCLSID_lLibrary{0xB66232F6, 0xABFE, 0x4868, 0xB2442C92, 0xAE4E9E73};
inline constexpr int32_t lClassVersion_lLibrary = 0;
inline constexpr lCLSID lCLSID_lmGeom{0xEF7976E7, 0x07A4, 0x4E63, 0x9A3AEEEE, 0xB633860B};
inline constexpr int32_t lClassVersion_lmGeom = 0;
inline constexpr lCLSID lCLSID_lAnimNode{0x59B818DD, 0x728C, 0x49E2, 0x5EA10ED2, 0x98F0073E};
inline constexpr int32_t lClassVersion_lAnimNode = 0;
inline constexpr lCLSID lCLSID_lSceneNode{0x8A965EF8, 0xE486, 0x4BCE, 0x5DA0D330, 0x8433C6C5};
// Each class in a chain has its own version, so raising this one leaves derived classes' numbers
// alone. A Serialize body should ask GetClassVersion for it, since GetVersion changes as soon as a
// nested object's class record is read.
inline constexpr int32_t lClassVersion_lSceneNode = 2;
inline constexpr lCLSID lCLSID_lSceneNull{0xC0777EDB, 0x75E4, 0x4B6E, 0x478FE262, 0xA75A212E};
inline constexpr int32_t lClassVersion_lSceneNull = 0;
inline constexpr lCLSID lCLSID_lSceneGroup{0xA04162EC, 0x89D4, 0x44AD, 0xDB068F99, 0xACB41F38};
inline constexpr int32_t lClassVersion_lSceneGroup = 0;
inline constexpr lCLSID lCLSID_lSceneDummy{0xE8B18735, 0x231F, 0x4F2A, 0x1981A46A, 0xB3A6AE98};
inline constexpr int32_t lClassVersion_lSceneDummy = 0;
inline constexpr lCLSID lCLSID_lSceneBone{0x611527BD, 0xF114, 0x42C3, 0x7679C951, 0xA371E937};
inline constexpr int32_t lClassVersion_lSceneBone = 0;
inline constexpr lCLSID lCLSID_lSceneShape{0x4BCA16BA, 0xA5E8, 0x4ED1, 0xA886FE29, 0xB6DD1CE0};
inline constexpr int32_t lClassVersion_lSceneShape = 0;
inline constexpr lCLSID lCLSID_lSceneCamera{0xF06DCDF2, 0x6755, 0x4379, 0x9DCD1E1E, 0xAAF0F185};
inline constexpr int32_t lClassVersion_lSceneCamera = 0;
inline constexpr lCLSID lCLSID_lSceneLight{0x6E2AE06D, 0xB155, 0x4C63, 0x35A704E9, 0xA6E20251};
inline constexpr int32_t lClassVersion_lSceneLight = 0;
inline constexpr lCLSID lCLSID_lSceneMesh{0x888CE99E, 0x3A80, 0x47D6, 0x83DEFD79, 0xACFED71F};
inline constexpr int32_t lClassVersion_lSceneMesh = 0;
// Leading zeros count: the low word 0x04D45B9A puts 04 in m_aD[4], after 84 09 0F B2.
inline constexpr lCLSID lCLSID_lmBoxGeom{0xD7FF96F5, 0x9087, 0x4A9F, 0x04D45B9A, 0x84090FB2};
inline constexpr int32_t lClassVersion_lmBoxGeom = 0;
inline constexpr lCLSID lCLSID_lObbTree{0x704F5EDA, 0xA2DA, 0x45FD, 0x5F5CFF6E, 0xA7DFBCAD};
inline constexpr int32_t lClassVersion_lObbTree = 0;
inline constexpr lCLSID lCLSID_lmSphereGeom{0xD775F827, 0x5CFC, 0x43D3, 0xCD27F81A, 0xB030D444};
inline constexpr int32_t lClassVersion_lmSphereGeom = 0;
inline constexpr lCLSID lCLSID_lmCapsuleGeom{0xB7C96643, 0x66A0, 0x4C98, 0x3EFD272F, 0xB9F1BFC5};
inline constexpr int32_t lClassVersion_lmCapsuleGeom = 0;
inline constexpr lCLSID lCLSID_lmPlaneGeom{0xC62BEDFA, 0x5D0A, 0x462E, 0x35788746, 0x95E9D467};
inline constexpr int32_t lClassVersion_lmPlaneGeom = 0;
inline constexpr lCLSID lCLSID_lmRayGeom{0x6609AA5B, 0x1AF4, 0x4662, 0xAD21AC72, 0xACE43721};
inline constexpr int32_t lClassVersion_lmRayGeom = 0;
inline constexpr lCLSID lCLSID_lMeshGeom{0x829AF573, 0x6123, 0x4C4F, 0x13EA3C63, 0x851A0DB0};
inline constexpr int32_t lClassVersion_lMeshGeom = 0;
inline constexpr lCLSID lCLSID_lmCompositeGeom{0x2D08476A, 0xC6EF, 0x411C, 0x13125CF0, 0x9E9AB5E4};
inline constexpr int32_t lClassVersion_lmCompositeGeom = 0;
inline constexpr lCLSID lCLSID_lmOffsetGeom{0xB121BE51, 0x3F3C, 0x43E8, 0xFB0D355B, 0x85501BC1};
inline constexpr int32_t lClassVersion_lmOffsetGeom = 0;
// Order here has no effect, as lookup is by id. An added id must differ from the others, or
// FindByCLSID cannot tell the two classes apart, and must not be all zero, which IsNull treats as
// no class.
inline constexpr lCLSID lCLSID_lmCylinderGeom{0xEC20847E, 0xD0C4, 0x4AB7, 0x50DB6600, 0xA6C4EFD4};
inline constexpr int32_t lClassVersion_lmCylinderGeom = 0;

} // namespace Kelvane_lib
