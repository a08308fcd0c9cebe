// The render, sampler and stage state tables with their intrusive lists, and lrRenderStateBlock.
#include "lrenderpc_state.h"
#include "lrstatetable.h"

#include "kelvane/platform/lassert.h"

#include <bit>

namespace Kelvane_lib {

namespace lRenderPC_Private {

// Unlinks an entry through its own m_pList, so callers need not know which list holds it. An entry
// in no list is left alone, which is how entries start out before BuildTable places them.
void ListRemove(lrStateEntry* e)
{
    if (!e->m_pList)
        return;
    // Without a predecessor the entry is the head, so the list itself has to move on to the next
    // one.
    if (e->m_pPrev)
        e->m_pPrev->m_pNext = e->m_pNext;
    else
        e->m_pList->m_pHead = e->m_pNext;
    if (e->m_pNext)
        e->m_pNext->m_pPrev = e->m_pPrev;
    e->m_pNext = e->m_pPrev = nullptr;
    e->m_pList = nullptr;
}

// Moves rather than inserts: the entry leaves its current list first, which keeps it in one list
// at a time. The head is read after that removal, so pushing a list's own head back onto it also
// works.
void ListPushFront(lrStateList* list, lrStateEntry* e)
{
    ListRemove(e);
    e->m_pNext = list->m_pHead;
    e->m_pPrev = nullptr;
    if (list->m_pHead)
        list->m_pHead->m_pPrev = e;
    list->m_pHead = e;
    e->m_pList = list;
}

namespace {

void BuildTable(lrStateTable& t, lrStateEntry* entries, int count, lrStateKind kind, uint32_t unit,
                const uint32_t* defaults)
{
    t.m_pEntries = entries;
    t.m_iCount = count;
    t.m_eKind = kind;
    t.m_uUnit = unit;
    t.m_pDefaults = defaults;
    // Pushing to the front from the last index down leaves state 0 at the head and the default
    // list in ascending order.
    for (int i = count - 1; i >= 0; --i) {
        entries[i].m_uState = static_cast<uint32_t>(i);
        ListPushFront(&t.m_Default, &entries[i]);
    }
}

lrStateTables* BuildTables()
{
    static lrStateTables tables;
    lrRenderModule& m = Module();
    BuildTable(tables.m_Render, tables.m_RenderEntries, kRenderStateCount, lrStateKind::Render, 0,
               m.m_RenderStateDefaults);
    for (int i = 0; i < kSamplerTables; ++i)
        BuildTable(tables.m_Samplers[i], tables.m_SamplerEntries[i], kSamplerStateCount, lrStateKind::Sampler,
                   static_cast<uint32_t>(i), m.m_SamplerStateDefaults);
    for (int i = 0; i < kStageTables; ++i)
        BuildTable(tables.m_Stages[i], tables.m_StageEntries[i], kStageStateCount, lrStateKind::Stage,
                   static_cast<uint32_t>(i), m.m_StageStateDefaults);
    // Numbers match the mask bits: render is 0, sampler 3 is 4, stage 2 is 19. The loops in Apply
    // and the destructor rely on this order.
    tables.m_pByNumber[0] = &tables.m_Render;
    for (int i = 0; i < kSamplerTables; ++i)
        tables.m_pByNumber[kFirstSamplerTable + i] = &tables.m_Samplers[i];
    for (int i = 0; i < kStageTables; ++i)
        tables.m_pByNumber[kFirstStageTable + i] = &tables.m_Stages[i];
    return &tables;
}

void Send(const lrStateTable& t, const lrStateEntry& e, uint32_t value)
{
    IDirect3DDevice9* device = Module().m_pDevice;
    if (!device)
        return;
    switch (t.m_eKind) {
    case lrStateKind::Render: device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(e.m_uState), value); break;
    case lrStateKind::Sampler:
        device->SetSamplerState(t.m_uUnit, static_cast<D3DSAMPLERSTATETYPE>(e.m_uState), value);
        break;
    case lrStateKind::Stage:
        device->SetTextureStageState(t.m_uUnit, static_cast<D3DTEXTURESTAGESTATETYPE>(e.m_uState), value);
        break;
    }
}

// Puts leftovers from earlier blocks back to their defaults, then sends what this block recorded.
// Record has already moved the block's own states out of m_Changed, so they make no detour: with
// default 1, applied 5 and requested 5, nothing is sent.
void ApplyTable(lrStateTable& t, lrStateList& requested, bool invalidate)
{
    if (invalidate) {
        // Ends because ListPushFront takes each head out of m_Changed; the same holds for the
        // requested list below.
        while (lrStateEntry* e = t.m_Changed.m_pHead) {
            const uint32_t def = t.m_pDefaults[e->m_uState];
            if (e->m_uApplied != def) {
                Send(t, *e, def);
                e->m_uApplied = def;
            }
            ListPushFront(&t.m_Default, e);
        }
    }
    while (lrStateEntry* e = requested.m_pHead) {
        ListPushFront(&t.m_Changed, e);
        // The shadow in m_uApplied filters out redundant device calls, but the entry still moves
        // to m_Changed so that a later invalidating block finds it.
        if (e->m_uRequested != e->m_uApplied) {
            Send(t, *e, e->m_uRequested);
            e->m_uApplied = e->m_uRequested;
        }
    }
}

void ReturnEntries(lrStateTable& t, lrStateList& held)
{
    while (lrStateEntry* e = held.m_pHead)
        ListPushFront(e->m_uRequested == t.m_pDefaults[e->m_uState] ? &t.m_Default : &t.m_Changed, e);
}

// Takes the entry from whatever list holds it, even another block's. Recording a state twice in
// one block keeps a single entry, and the last value wins.
void Record(lrStateTables& tables, lrStateTable& t, lrStateList& list, uint32_t state, uint32_t value)
{
    ++tables.m_uGeneration;
    lrStateEntry* e = &t.m_pEntries[state];
    ListPushFront(&list, e);
    e->m_uRequested = value;
}

// Recomputes the table's bit from its changed list, so it must run after entries have been moved.
void NoteChanged(lrStateTables& t, int table)
{
    if (t.m_pByNumber[table]->m_Changed.m_pHead)
        t.m_uMayHaveChanged |= 1u << table;
    else
        t.m_uMayHaveChanged &= ~(1u << table);
}

} // namespace

lrStateTables& StateTables()
{
    static lrStateTables* tables = BuildTables();
    return *tables;
}

// Rewrites the shadows to the defaults without sending anything; entries stay in their lists.
// Entry i pairs with default i because BuildTable numbers entries by index.
void ResetStateShadows()
{
    lrStateTables& t = StateTables();
    auto reset = [](lrStateTable& table) {
        for (int i = 0; i < table.m_iCount; ++i)
            table.m_pEntries[i].m_uApplied = table.m_pDefaults[i];
    };
    reset(t.m_Render);
    for (lrStateTable& s : t.m_Samplers)
        reset(s);
    for (lrStateTable& s : t.m_Stages)
        reset(s);
    ++t.m_uGeneration;
    ForgetBindings();
}

} // namespace lRenderPC_Private

using namespace lRenderPC_Private;

lrRenderStateBlock::lrRenderStateBlock(bool invalidate) : m_bInvalidate(invalidate) {}

lrRenderStateBlock::~lrRenderStateBlock()
{
    // Apply clears the mask once its entries sit in the changed lists, so an applied block has
    // nothing to hand back. Otherwise the entries must leave, since their m_pList points into this
    // object.
    if (!m_uRecorded)
        return;
    lrStateTables& t = StateTables();
    ++t.m_uGeneration;
    // Clearing the lowest set bit on each pass visits only marked tables, in ascending order: mask
    // 0b10010 gives table 1 (sampler 0), then table 4 (sampler 3).
    for (uint32_t visit = m_uRecorded; visit; visit &= visit - 1) {
        const int n = std::countr_zero(visit);
        lrStateTable& table = *t.m_pByNumber[n];
        ReturnEntries(table, TableList(n));
        NoteChanged(t, n);
    }
}

// Tests the highest range first: 19 gives stage 2, 4 gives sampler 3, and 0 falls through to the
// render list.
lrStateList& lrRenderStateBlock::TableList(int table)
{
    if (table >= kFirstStageTable)
        return m_StageStates[table - kFirstStageTable];
    if (table >= kFirstSamplerTable)
        return m_SamplerStates[table - kFirstSamplerTable];
    return m_RenderStates;
}

void lrRenderStateBlock::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value)
{
    if (!L_ASSERT(state < static_cast<uint32_t>(kRenderStateCount), "render state inside the table"))
        return;
    lrStateTables& t = StateTables();
    Record(t, t.m_Render, m_RenderStates, state, value);
    m_uRecorded |= 1u;
}

void lrRenderStateBlock::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE state, uint32_t value)
{
    if (!L_ASSERT(sampler < static_cast<uint32_t>(kSamplerTables) &&
                      state < static_cast<uint32_t>(kSamplerStateCount),
                  "sampler and sampler state inside the tables"))
        return;
    lrStateTables& t = StateTables();
    Record(t, t.m_Samplers[sampler], m_SamplerStates[sampler], state, value);
    // Sampler 3 sets bit 4, the number under which BuildTables filed its table.
    m_uRecorded |= 1u << (kFirstSamplerTable + sampler);
}

void lrRenderStateBlock::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state, uint32_t value)
{
    if (!L_ASSERT(stage < static_cast<uint32_t>(kStageTables) && state < static_cast<uint32_t>(kStageStateCount),
                  "stage and stage state inside the tables"))
        return;
    lrStateTables& t = StateTables();
    Record(t, t.m_Stages[stage], m_StageStates[stage], state, value);
    m_uRecorded |= 1u << (kFirstStageTable + stage);
}

void lrRenderStateBlock::Apply()
{
    // In table order, as a walk over every table would send them; a table with nothing recorded and
    // nothing to put back sends nothing.
    lrStateTables& t = StateTables();
    ++t.m_uGeneration;
    // A plain block visits just the tables it recorded into; an invalidating one adds those that
    // may hold changed entries.
    const uint32_t visit = m_uRecorded | (m_bInvalidate ? t.m_uMayHaveChanged : 0u);
    for (uint32_t left = visit; left; left &= left - 1) {
        const int n = std::countr_zero(left);
        ApplyTable(*t.m_pByNumber[n], TableList(n), m_bInvalidate);
        NoteChanged(t, n);
    }
    // Leaves the block reusable: another Apply sends only what is recorded after this point, and
    // the invalidation happens once.
    m_uRecorded = 0;
    m_bInvalidate = false;
}

} // namespace Kelvane_lib
