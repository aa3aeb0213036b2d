// The saved states of a page cache (marked, frozen, built), the borrowed
// base level and the layer lists.
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/page_list_mgr.h"
#include "foundation/page_pool.h"

namespace {
const char WHERE_ADJUST_LAYERS[] = "PAGE_CACHE::adjustLayerLevels( int no_levels )";
}

// ---------------------------------------------------------------------------
// Marked, frozen and built states

// Folds the working state into the saved level (1 or 2) and makes that the
// state below an empty working level with no undo step kept.
void PAGE_CACHE::_saveWorkingState(int32_t level, Boolean skipWhenEmpty)
{
    CALL_GUARD guard;
    _collapseLevels();
    if (errorPending() || currentLevel != 3)
        return;
    // Working pages win over saved ones. With an empty saved list the swap below does all the
    // work, so mark skips the fold.
    if (!(skipWhenEmpty && levels[level]->isEmpty())) {
        _foldUnder(levels[3], levels[level]);
        if (errorPending())
            return;
    }
    // The slots trade list objects, so each list stays in one slot and the old saved list serves
    // as the next working level.
    _swapLevels(level, 3);
    levels[level]->clearChangedInStep();
    _clearLevels(topLevel, 3);
    if (errorPending())
        return;
    topLevel = 3;
}

void PAGE_CACHE::mark()
{
    CALL_GUARD guard;
    _saveWorkingState(2, TRUE);
}

void PAGE_CACHE::freeze()
{
    CALL_GUARD guard;
    _saveWorkingState(1, FALSE);
}

void PAGE_CACHE::build()
{
    CALL_GUARD guard;
    if (currentLevel < 3)
        return;
    for (int32_t i = currentLevel; i >= 4; --i) {
        _foldUnder(levels[3], levels[i]);
        if (errorPending())
            return;
    }
    currentLevel = 3;
    PAGE_LIST_MGR *working = levels[3];
    // Exchanging the list objects hands over the whole working state without moving a page, and
    // the former built list takes the working slot.
    levels[3] = builtList;
    builtList = working;
    shallowRollback();
}

void PAGE_CACHE::unBuild()
{
    CALL_GUARD guard;
    _clearList(builtList);
}

void PAGE_CACHE::defrozen()
{
    CALL_GUARD guard;
    _clearList(levels[1]);
}

Boolean PAGE_CACHE::hasFrozenPages() const
{
    return !levels[1]->isEmpty() && !allUndone;
}

void PAGE_CACHE::updateFrozenLevelFrom(PAGE_CACHE *other)
{
    CALL_GUARD guard;
    if (other == nullptr || other == this)
        return;
    if (allUndone) {
        _clearList(levels[1]);
        if (errorPending())
            return;
    }
    other->collectModifiedPages(nullptr);
    if (errorPending())
        return;
    levels[1]->copyAllFrom(other->levels[3]);
    if (errorPending())
        return;
    levels[1]->clearChangedInStep();
    // With no level open, level 1 becomes the one viewed, otherwise the copied pages would stay
    // out of sight; a higher open level stays current.
    if (currentLevel < 1) {
        currentLevel = topLevel = 1;
        allUndone = FALSE;
    }
}

void PAGE_CACHE::commitFrozenLevel()
{
    CALL_GUARD guard;
    _foldUnder(levels[1], levels[0]);
}

// ---------------------------------------------------------------------------
// Sharing level 0

void PAGE_CACHE::borrowUnmodLevel(PAGE_CACHE *other)
{
    CALL_GUARD guard;
    if (other == nullptr || other == this || levels == nullptr)
        return;
    // Only the first borrow saves the cache's own list; a second save would replace it with a
    // borrowed list and lose it.
    if (savedUnmodLevel == nullptr)
        savedUnmodLevel = levels[0];
    // Takes the other cache's own list even while that cache is borrowing: if B borrows from C, A
    // borrowing from B gets B's list, not C's. The list is shared, not copied, so it must outlive
    // the loan.
    levels[0] = other->savedUnmodLevel != nullptr ? other->savedUnmodLevel : other->levels[0];
}

void PAGE_CACHE::returnUnmodLevel()
{
    CALL_GUARD guard;
    if (savedUnmodLevel == nullptr)
        return;
    levels[0] = savedUnmodLevel;
    savedUnmodLevel = nullptr;
}

// ---------------------------------------------------------------------------
// Layers

void PAGE_CACHE::adjustLayerLevels(int32_t number)
{
    CALL_GUARD guard;
    if (number == layerCount)
        return;
    if (number < 0) {
        reportInvalidInvocation(WHERE_ADJUST_LAYERS);
        return;
    }
    if (number == 0) {
        for (int32_t i = 0; i < layerCount; ++i)
            delete layerLists[i];
        delete[] layerLists;
        layerLists = nullptr;
        layerCount = 0;
        currentLayer = -1;
        return;
    }
    PAGE_LIST_MGR **lists = new (std::nothrow) PAGE_LIST_MGR *[size_t(number)]();
    if (lists == nullptr) {
        reportOutOfMemory(WHERE_ADJUST_LAYERS);
        return;
    }
    // Going from 3 layers to 5 keeps 0 to 2 and makes 3 and 4; going from 5 to 2 keeps 0 and 1,
    // deletes 2 to 4 and moves a current layer of 4 down to 1.
    const int32_t kept = number < layerCount ? number : layerCount;
    // New lists are made before the old array is touched, so a failure leaves the layers as they
    // were.
    for (int32_t i = kept; i < number; ++i) {
        lists[i] = _newLevelList(WHERE_ADJUST_LAYERS);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            for (int32_t j = kept; j < i; ++j)
                delete lists[j];
            delete[] lists;
            return;
        }
    }
    for (int32_t i = 0; i < kept; ++i)
        lists[i] = layerLists[i];
    for (int32_t i = kept; i < layerCount; ++i)
        delete layerLists[i];
    delete[] layerLists;
    layerLists = lists;
    layerCount = number;
    if (currentLayer >= number)
        currentLayer = number - 1;
}

void PAGE_CACHE::setCurrLayerLevel(int32_t index)
{
    CALL_GUARD guard;
    if (index < -1 || index >= layerCount) {
        reportInvalidInvocation("PAGE_CACHE::setCurrLayerLevel( int )");
        return;
    }
    currentLayer = index;
}

void PAGE_CACHE::viewLayerPage(int32_t n, PAGE **out, Boolean *isNew, Boolean checkout)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (checkout && !_validLayer(currentLayer)) {
        reportInvalidInvocation("PAGE_CACHE::viewLayerPage( long, PAGE **, Boolean *, Boolean )");
        return;
    }
    PAGE *page = nullptr;
    Boolean found = FALSE;
    int32_t layer = currentLayer;
    for (; layer >= 0 && !found; --layer) {
        layerLists[layer]->findPage(n, &page, &found);
        if (errorPending())
            return;
    }
    // The loop steps down once more after a hit, so the hit is at layer + 1: with current layer 2
    // and a hit in layer 1, layer ends at 0 and the page is not the current layer's own.
    const Boolean inCurrentLayer = found && layer + 1 == currentLayer;
    if (!found) {
        levels[0]->findPage(n, &page, &found);
        if (errorPending())
            return;
    }
    if (!checkout || inCurrentLayer) {
        _handOut(n, page, found, out);
        if (!errorPending())
            *isNew = found ? FALSE : TRUE;
        return;
    }
    // Checkout works on a copy, leaving the version found below untouched. A page found nowhere
    // starts zero-filled.
    PAGE *copy = nullptr;
    _newPage(n, &copy);
    if (errorPending())
        return;
    if (found) {
        copy->copyData(page);
        copy->readStamp = page->readStamp;
    }
    copy->modified = TRUE;
    copy->dirty = TRUE;
    layerLists[currentLayer]->addPage(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _deletePage(copy);
        return;
    }
    ++copy->holdCount;
    *out = copy;
    *isNew = found ? FALSE : TRUE;
}

// Checking a page back in ends the hold of its checkout.  A page equal to
// the version of a lower layer adds nothing and leaves the current layer.
void PAGE_CACHE::checkinLayerPage(PAGE *page)
{
    CALL_GUARD guard;
    if (page == nullptr)
        return;
    PAGE *lower = nullptr;
    Boolean found = FALSE;
    for (int32_t i = currentLayer - 1; i >= 0 && !found; --i) {
        layerLists[i]->findPage(page->viewPageNo(), &lower, &found);
        if (errorPending())
            return;
    }
    Boolean same = FALSE;
    // Without both data blocks in memory nothing can be compared, and the page counts as changed.
    if (found && page->data != nullptr && lower->data != nullptr)
        same = std::memcmp(page->data, lower->data, size_t(pageSize)) == 0 ? TRUE : FALSE;
    if (page->holdCount > 0)
        --page->holdCount;
    if (same && _validLayer(currentLayer)) {
        layerLists[currentLayer]->removeMember(page);
        if (errorPending())
            return;
        // Other holders may still use the page, so it is parked in the pool instead of deleted.
        if (page->holdCount > 0)
            pool->parkHeldPage(page, "PAGE_CACHE::checkinLayerPage( PAGE * )");
        else
            _deletePage(page);
        return;
    }
    if (page->holdCount == 0 && page->parked)
        pool->releaseParkedPage(page);
}

void PAGE_CACHE::ensureUpperLayerPage(int32_t n, PAGE *source)
{
    CALL_GUARD guard;
    // The layer above the current one takes the page. With three layers and current layer 2, index
    // 3 does not exist, so the list of the viewed level takes it.
    PAGE_LIST_MGR *target = _validLayer(currentLayer + 1) ? layerLists[currentLayer + 1] : levels[currentLevel];
    PAGE *page = nullptr;
    Boolean found = FALSE;
    target->findPage(n, &page, &found);
    if (errorPending())
        return;
    if (found) {
        page->copyData(source);
        page->dirty = TRUE;
        return;
    }
    _newPage(n, &page);
    if (errorPending())
        return;
    page->copyData(source);
    target->addPage(page);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        _deletePage(page);
    }
}

void PAGE_CACHE::updateCurrentLayer(int32_t index)
{
    CALL_GUARD guard;
    if (!_validLayer(index)) {
        reportInvalidInvocation("PAGE_CACHE::updateCurrentLayer( int )");
        return;
    }
    // The layer's old pages go first, so the exchange leaves the viewed level with an empty list
    // and the layer with that level's former pages.
    _clearList(layerLists[index]);
    if (errorPending())
        return;
    PAGE_LIST_MGR *list = layerLists[index];
    layerLists[index] = levels[currentLevel];
    levels[currentLevel] = list;
}

void PAGE_CACHE::switchToLayer(int32_t index, Boolean *dropped)
{
    CALL_GUARD guard;
    *dropped = FALSE;
    // Slot currentLayer + 1 receives the working level and slot index + 1 supplies the next one,
    // so both must exist; an index of -1 is valid and uses slot 0.
    if (!_validLayer(currentLayer + 1) || !_validLayer(index + 1)) {
        reportInvalidInvocation("PAGE_CACHE::switchToLayer( int, Boolean * )");
        return;
    }
    _collapseLevels();
    if (errorPending())
        return;
    _clearLevels(topLevel, currentLevel + 1);
    if (errorPending())
        return;
    PAGE_LIST_MGR *aside = layerLists[currentLayer + 1];
    _clearList(aside);
    if (errorPending())
        return;
    // A changed step also empties the layers further up. Switching from 0 to 2 then clears layer 3
    // before it is taken, so the working level starts empty.
    if (stepChanged) {
        for (int32_t i = currentLayer + 2; i < layerCount; ++i) {
            _clearList(layerLists[i]);
            if (errorPending())
                return;
        }
        *dropped = TRUE;
        stepChanged = FALSE;
    }
    // The three lists rotate. From layer 0 to 2, the working list goes to slot 1, the list of slot
    // 3 becomes the working level, and the emptied list fills slot 3. With index equal to the
    // current layer, the working list comes straight back.
    layerLists[currentLayer + 1] = levels[3];
    levels[3] = layerLists[index + 1];
    layerLists[index + 1] = aside;
    currentLevel = topLevel = 3;
    currentLayer = index;
}

void PAGE_CACHE::flushCurrLayer(Boolean all)
{
    CALL_GUARD guard;
    if (!_validLayer(currentLayer))
        return;
    // With 4 layers and current layer 1, all empties 1 to 3, otherwise just 1. The list objects
    // and the layer count stay.
    const int32_t last = all ? layerCount - 1 : currentLayer;
    for (int32_t i = currentLayer; i <= last; ++i) {
        _clearList(layerLists[i]);
        if (errorPending())
            return;
    }
}
