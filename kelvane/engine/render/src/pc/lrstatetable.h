// The state tables behind lrRenderStateBlock: one entry per render state, per sampler state of each
// sampler and per stage state of each stage, each in exactly one list (its table's changed or default
// list, or a block's list) through intrusive links, so that blocks allocate nothing.
#pragma once

#include "kelvane/render/lrshader.h"

#include <cstdint>

namespace Kelvane_lib::lRenderPC_Private {

struct lrStateEntry {
    uint32_t m_uState = 0;
    uint32_t m_uApplied = 0;   // what the device is known to hold
    uint32_t m_uRequested = 0; // what a block asked for
    lrStateEntry* m_pNext = nullptr;
    lrStateEntry* m_pPrev = nullptr;
    lrStateList* m_pList = nullptr;
};

void ListRemove(lrStateEntry* entry);
void ListPushFront(lrStateList* list, lrStateEntry* entry);

enum class lrStateKind { Render, Sampler, Stage };

struct lrStateTable {
    lrStateEntry* m_pEntries = nullptr;
    int m_iCount = 0;
    lrStateKind m_eKind = lrStateKind::Render;
    uint32_t m_uUnit = 0; // sampler or stage
    const uint32_t* m_pDefaults = nullptr;
    lrStateList m_Changed;
    lrStateList m_Default;
};

constexpr int kSamplerTables = 16;
constexpr int kStageTables = 8;

// Tables by number, as the bits of the masks below count them: render, then samplers, then stages.
constexpr int kFirstSamplerTable = 1;
constexpr int kFirstStageTable = kFirstSamplerTable + kSamplerTables;
constexpr int kTableCount = kFirstStageTable + kStageTables;
static_assert(kTableCount <= 32, "a table mask is 32 bits");

struct lrStateTables {
    lrStateEntry m_RenderEntries[210];
    lrStateEntry m_SamplerEntries[kSamplerTables][14];
    lrStateEntry m_StageEntries[kStageTables][33];
    lrStateTable m_Render;
    lrStateTable m_Samplers[kSamplerTables];
    lrStateTable m_Stages[kStageTables];
    lrStateTable* m_pByNumber[kTableCount] = {};
    // A bit for every table whose changed list may hold entries (never clear while it does), so that an
    // invalidating block visits those alone.
    uint32_t m_uMayHaveChanged = 0;
    // Counts every change to the tables (a state recorded, a block applied or handed back, the
    // shadows reset): equal counts mean that the tables are as they were.
    uint64_t m_uGeneration = 0;
};

// The module's tables, built on first use with every entry in its default list.
lrStateTables& StateTables();

} // namespace Kelvane_lib::lRenderPC_Private
